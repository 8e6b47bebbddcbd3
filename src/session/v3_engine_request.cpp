#include "session/v3_engine_request.h"

// clang-format off
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
#include <net-snmp/library/large_fd_set.h>
// clang-format on

#include <cstring>
#include <string>

#include "log/module_logger.h"
#include "session/v3_message.h"
#include "transport/datagram_socket.h"

namespace tolv::v3 {

using tolv::log::snmp_logger;
using tolv::log::TraceScope;

// Gives the session the engine ID it builds its requests for (none when
// empty).
std::int32_t use_engine_id(void* session, const std::string& engine_id) {
    netsnmp_session* opened = snmp_sess_session(session);
    SNMP_FREE(opened->securityEngineID);
    SNMP_FREE(opened->contextEngineID);
    opened->securityEngineIDLen = 0;
    opened->contextEngineIDLen = 0;
    if (engine_id.empty()) return kOk;  // none: the next exchange is a probe
    opened->securityEngineID = static_cast<u_char*>(netsnmp_memdup(engine_id.data(), engine_id.size()));
    opened->contextEngineID = static_cast<u_char*>(netsnmp_memdup(engine_id.data(), engine_id.size()));
    if (opened->securityEngineID == nullptr || opened->contextEngineID == nullptr) return kErrNoMemory;
    opened->securityEngineIDLen = engine_id.size();
    opened->contextEngineIDLen = engine_id.size();
    return kOk;
}

// The peer of a session as "[host]:port": what an engine is remembered by.
std::string peer_of(void* session) {
    netsnmp_transport* transport = snmp_sess_transport(session);
    char* text = transport != nullptr ? transport->f_fmtaddr(transport, nullptr, 0) : nullptr;
    if (text == nullptr) return {};
    std::string peer(text);
    std::free(text);
    return peer;
}

// Learns the ID of the engine behind the session by an engine-ID probe,
// gives it to the session and remembers it for the peer; the library takes
// the engine's boots and time from the same answer. `exchange` must live
// until the session is closed.
std::int32_t learn_engine_id(void* session, const std::string& peer, netsnmp::LibraryUse* library, Exchange* exchange,
                             const Deadline& deadline) {
    netsnmp_pdu* probe = build_probe_pdu();
    if (probe == nullptr) {
        netsnmp::log_error(session, "snmpv3_build_probe_pdu");
        return kErrNoMemory;
    }
    run_exchange(session, probe, library, exchange, deadline);
    if (exchange->engine_id_length == 0) {
        netsnmp::log_error(session, "snmpv3_engineID_probe");
        const std::int32_t result = session_result(session);
        return result != kOk ? result : kErrReceive;
    }
    const std::string engine_id(reinterpret_cast<const char*>(exchange->engine_id), exchange->engine_id_length);
    if (const std::int32_t code = use_engine_id(session, engine_id); code != kOk) return code;
    if (!peer.empty()) library->remember_engine(peer, engine_id);
    return kOk;
}

// The Reports by which an engine says it is not the one remembered: its ID
// is another (a new agent at the address), or its boots and time are out of
// reach of what the library knows (an agent that restarted).
bool engine_changed(const Exchange& exchange) {
    return exchange.status != STAT_SUCCESS &&
           (exchange.report == SNMPERR_UNKNOWN_ENG_ID || exchange.report == SNMPERR_NOT_IN_TIME_WINDOW);
}

// Sends `request` (taken over) with the session's user held around the
// exchange.
std::int32_t send_request(void* session, netsnmp_pdu* request, netsnmp::LibraryUse* library, Exchange* exchange,
                          const Deadline& deadline) {
    if (const std::int32_t code = library->hold_user(snmp_sess_session(session)); code != kOk) {
        snmp_free_pdu(request);
        return code;
    }
    run_exchange(session, request, library, exchange, deadline);
    library->release_user(snmp_sess_session(session));
    return kOk;
}

// Sends the caller's request to the engine behind the session: straight
// away when the peer's engine is remembered, else after an engine-ID probe.
// When the remembered engine answers that it changed, the peer is probed
// again and the request sent once more, within the same call; when the
// request times out, the engine is forgotten, so the next request probes. `*outcome` is
// the exchange that decides the result (null when no request was sent).
// No exchange waits beyond `deadline`.
std::int32_t ask(void* session, const IPmsPdu* pdu, netsnmp::LibraryUse* library, Exchanges* exchanges,
                 const Exchange** outcome, const Deadline& deadline) {
    *outcome = nullptr;
    netsnmp_pdu* request = nullptr;
    if (const std::int32_t code = build_request(session, pdu, &request); code != kOk) return code;
    const std::string peer = peer_of(session);
    const std::string remembered = peer.empty() ? std::string() : library->remembered_engine(peer);
    std::int32_t result = remembered.empty() ? learn_engine_id(session, peer, library, &exchanges->probe, deadline)
                                             : use_engine_id(session, remembered);
    if (result != kOk) {
        snmp_free_pdu(request);
        return result;
    }
    if (result = send_request(session, request, library, &exchanges->request, deadline); result != kOk) return result;
    *outcome = &exchanges->request;
    if (exchanges->request.status == STAT_TIMEOUT && !peer.empty()) {
        // An engine replaced by another may drop requests built for the old
        // one without a word: the peer is probed again before its next
        // request, which costs one message when nothing changed.
        library->forget_engine(peer);
        return kOk;
    }
    if (remembered.empty() || !engine_changed(exchanges->request)) return kOk;

    snmp_logger().log(log_level::kInfo, "v3RequestSession: the engine at %s changed; asking it for its ID again",
                      peer.c_str());
    *outcome = nullptr;
    library->forget_engine(peer);
    result = use_engine_id(session, std::string());
    if (result == kOk) result = learn_engine_id(session, peer, library, &exchanges->second_probe, deadline);
    if (result == kOk) result = build_request(session, pdu, &request);
    if (result == kOk) result = send_request(session, request, library, &exchanges->second_request, deadline);
    if (result == kOk) *outcome = &exchanges->second_request;
    return result;
}

}  // namespace tolv::v3
