// One exchange with an SNMPv3 engine over a library session: opening the
// session for a USM target, the engine-ID probe, and a request sent (again
// as the retries allow) and waited for while other threads use the library.
#pragma once

// clang-format off
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
// clang-format on

#include <cstdint>

#include "session/deadline.h"
#include "session/netsnmp_library.h"
#include "tolvcomm/target.h"

namespace tolv::v3 {

// One request and its answer. It begins like the library's own state of a
// synchronous request (a flag cleared when the wait is over, the outcome,
// the request ID, the answer), as the library may treat it as such.
struct Exchange {
    int waiting = 1;
    int status = STAT_ERROR;  // STAT_SUCCESS, STAT_ERROR or STAT_TIMEOUT
    int request_id = 0;
    netsnmp_pdu* answer = nullptr;  // a copy of the Response: the exchange's to free
    // The engine ID the answer (a Report to a probe, too) came with.
    u_char engine_id[SNMP_MAX_ENG_SIZE] = {};
    std::size_t engine_id_length = 0;
    int report = SNMPERR_SUCCESS;  // the library's error for the last Report received

    Exchange() = default;
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;
    ~Exchange() {
        if (answer != nullptr) snmp_free_pdu(answer);
    }
};

// Opens a library session for a USM target: user, level, protocols, keys,
// context and the transport to the peer (not its engine ID: the caller
// probes for it, so that no library call waits for an answer).
std::int32_t open_session(IPmsSnmpTarget* target, IPmsUsm* usm, void** out);
// An engine-ID probe, which every SNMPv3 engine answers with a Report.
netsnmp_pdu* build_probe_pdu();
// The result code of a library session's last error.
std::int32_t session_result(void* session);
// Waits up to timeout_ms for a message on the session's socket and lets the
// library read it: 0, -203 when the time passed, -204 when the wait failed.
std::int32_t read_when_ready(void* session, netsnmp::LibraryUse* library, std::int32_t timeout_ms);
// Sends `request` (the library's from here on) and waits for its outcome,
// at the latest until `deadline` (then as timed out); `exchange` must live
// until the session is closed.
void run_exchange(void* session, netsnmp_pdu* request, netsnmp::LibraryUse* library, Exchange* exchange,
                  const Deadline& deadline);

}  // namespace tolv::v3
