// A request to the engine behind a session: straight away when the peer's
// engine is remembered, else after an engine-ID probe; once more, within the
// call, when the remembered engine answers that it changed (restarted, or
// replaced by another at the same address). A peer whose request timed out
// is probed again before its next request: an engine replaced by another
// may drop requests built for the old one without a word.
#pragma once

#include <cstdint>

#include "session/deadline.h"
#include "session/netsnmp_library.h"
#include "session/v3_exchange.h"
#include "tolvcomm/pdu.h"

namespace tolv::v3 {

// The exchanges of one request: a probe and the request, and once more both
// when the remembered engine turned out to have changed.
struct Exchanges {
    Exchange probe;
    Exchange request;
    Exchange second_probe;
    Exchange second_request;
};

// `*outcome` is the exchange that decides the result (null when no request
// was sent); `exchanges` must live until the session is closed. No exchange
// waits beyond `deadline`.
std::int32_t ask(void* session, const IPmsPdu* pdu, netsnmp::LibraryUse* library, Exchanges* exchanges,
                 const Exchange** outcome, const Deadline& deadline);

}  // namespace tolv::v3
