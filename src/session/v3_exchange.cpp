#include "session/v3_exchange.h"

// clang-format off
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
#include <net-snmp/library/large_fd_set.h>
// clang-format on

#include <algorithm>
#include <cstring>
#include <string>

#include "log/module_logger.h"
#include "session/netsnmp_transport.h"
#include "session/v3_message.h"
#include "snmp/target.h"
#include "transport/datagram_socket.h"
#include "transport/socket_wait.h"

namespace tolv::v3 {

using tolv::log::snmp_logger;
using tolv::log::TraceScope;

// Opens a library session for a USM target: user, level, protocols, keys,
// context and the transport to the peer. The engine ID the target holds is
// not given to it: the caller probes for the engine's ID itself, so that no
// library call waits for an answer (the library would probe at opening and
// before its first request, holding the library lock while it waits).
std::int32_t open_session(IPmsSnmpTarget* target, IPmsUsm* usm, void** out) {
    *out = nullptr;
    const IPmcNetworkAddress* address = target->get_address();
    if (address == nullptr) return kErrBadArgument;
    netsnmp_session settings;
    snmp_sess_init(&settings);
    if (target->get_version() != pms_version::kV3) return kErrBadArgument;
    settings.version = SNMP_VERSION_3;
    settings.retries = target->get_retries();
    settings.timeout = static_cast<long>(target->get_timeout()) * 1000L;

    char security_name[pms_usm::kMaxSecurityNameLength + 1] = {};
    std::strncpy(security_name, usm->get_security_name(), pms_usm::kMaxSecurityNameLength);
    settings.securityName = security_name;
    settings.securityNameLen = std::strlen(security_name);
    const int level = library_level(usm->get_security_level());
    if (level < 0) return kErrBadArgument;
    settings.securityLevel = level;
    if (level >= SNMP_SEC_LEVEL_AUTHNOPRIV) {
        const oid* auth = auth_protocol_oid(usm->get_auth_protocol());
        if (auth == nullptr) return kErrBadArgument;
        settings.securityAuthProto = const_cast<oid*>(auth);
        settings.securityAuthProtoLen = USM_AUTH_PROTO_MD5_LEN;
        if (*usm->get_auth_passphrase() != '\0') {
            std::size_t length = 0;
            if (const std::int32_t code = netsnmp::user_key(usm->get_auth_protocol(), usm->get_auth_passphrase(),
                                                            settings.securityAuthKey, &length);
                code != kOk) {
                return code;
            }
            settings.securityAuthKeyLen = length;
        }
    }
    if (level == SNMP_SEC_LEVEL_AUTHPRIV) {
        const oid* priv = priv_protocol_oid(usm->get_priv_protocol());
        if (priv == nullptr) return kErrBadArgument;
        settings.securityPrivProto = const_cast<oid*>(priv);
        settings.securityPrivProtoLen = USM_PRIV_PROTO_DES_LEN;
        if (*usm->get_priv_passphrase() != '\0') {
            std::size_t length = 0;
            if (const std::int32_t code = netsnmp::user_key(usm->get_auth_protocol(), usm->get_priv_passphrase(),
                                                            settings.securityPrivKey, &length);
                code != kOk) {
                return code;
            }
            settings.securityPrivKeyLen = length;
        }
    }
    const std::string context = usm->get_context_name();
    settings.contextName = const_cast<char*>(context.c_str());
    settings.contextNameLen = context.size();

    settings.flags |= SNMP_FLAGS_DONT_PROBE;
    // The library talks through our socket layer; the session owns the
    // transport from here on, also when it cannot be opened.
    // The peer is the address's port, or the target's port when that is 0
    // (161 when both are); the library's socket takes any local port.
    std::int32_t code = kOk;
    netsnmp_transport* transport = netsnmp::create_transport(address, target->get_port(), &code);
    if (transport == nullptr) {
        // The session cannot open: reported as the library's open failure.
        const std::string reason = "no socket: result " + std::to_string(code);
        netsnmp::log_error(nullptr, "snmp_open", reason.c_str());
        return kErrBadArgument;
    }
    *out = snmp_sess_add(&settings, transport, nullptr, nullptr);
    if (*out == nullptr) {
        netsnmp::log_error(nullptr, "snmp_open");
        return kErrBadArgument;
    }
    // The library would otherwise still probe before the first request.
    snmp_sess_session(*out)->flags |= SNMP_FLAGS_DONT_PROBE;
    return kOk;
}

// An engine-ID probe: an empty GET of no user without authentication,
// which every SNMPv3 engine answers with a Report carrying its engine ID.
netsnmp_pdu* build_probe_pdu() {
    netsnmp_pdu* probe = snmp_pdu_create(SNMP_MSG_GET);
    if (probe == nullptr) return nullptr;
    probe->version = SNMP_VERSION_3;
    probe->securityName = static_cast<char*>(std::calloc(1, 1));
    probe->securityNameLen = 0;
    probe->securityLevel = SNMP_SEC_LEVEL_NOAUTH;
    probe->securityModel = SNMP_SEC_MODEL_USM;
    return probe;
}

// The result code of a library session's last error.
std::int32_t session_result(void* session) {
    int system_error = 0;
    int library_error = 0;
    char* text = nullptr;
    snmp_sess_error(session, &system_error, &library_error, &text);
    std::free(text);
    return netsnmp::result_of(library_error);
}

// Waits up to timeout_ms until the session's socket has a message, then
// lets the library read it. Only this thread reads that socket, so other
// threads may use the library meanwhile. 0 when a message was read, -203
// when the time passed, -204 when the wait failed.
std::int32_t read_when_ready(void* session, netsnmp::LibraryUse* library, std::int32_t timeout_ms) {
    netsnmp_transport* transport = snmp_sess_transport(session);
    const DataGramSocket* datagram_socket = netsnmp::socket_of(transport);
    if (datagram_socket == nullptr) return kErrReceive;
    library->pause();
    const std::int32_t waited = tolv::transport::wait_readable(datagram_socket->handle(), timeout_ms);
    library->resume();
    if (waited != kOk) return waited;
    // A set that grows to the socket's number: a process may hold more
    // descriptors than a plain fd_set has room for.
    netsnmp_large_fd_set readable;
    netsnmp_large_fd_set_init(&readable, FD_SETSIZE);
    NETSNMP_LARGE_FD_ZERO(&readable);
    NETSNMP_LARGE_FD_SET(transport->sock, &readable);
    snmp_sess_read2(session, &readable);
    netsnmp_large_fd_set_cleanup(&readable);
    return kOk;
}

// Called by the library when the request is answered, refused by a Report,
// timed out or lost; a Report that the engine's time was wrong is followed
// by the library sending the request again, so the wait goes on.
int exchange_callback(int operation, netsnmp_session* session, int, netsnmp_pdu* message, void* magic) {
    auto* exchange = static_cast<Exchange*>(magic);
    switch (operation) {
        case NETSNMP_CALLBACK_OP_RECEIVED_MESSAGE:
            if (message == nullptr) return 1;
            exchange->engine_id_length = std::min<std::size_t>(message->securityEngineIDLen, SNMP_MAX_ENG_SIZE);
            if (exchange->engine_id_length != 0)
                std::memcpy(exchange->engine_id, message->securityEngineID, exchange->engine_id_length);
            if (message->command == SNMP_MSG_REPORT) {
                session->s_snmp_errno = snmpv3_get_report_type(message);
                exchange->report = session->s_snmp_errno;
                exchange->status = STAT_ERROR;
                exchange->waiting = session->s_snmp_errno == SNMPERR_NOT_IN_TIME_WINDOW;
            } else if (message->command == SNMP_MSG_RESPONSE) {
                if (exchange->answer != nullptr) snmp_free_pdu(exchange->answer);
                exchange->answer = snmp_clone_pdu(message);
                exchange->status = exchange->answer != nullptr ? STAT_SUCCESS : STAT_ERROR;
                session->s_snmp_errno = exchange->answer != nullptr ? SNMPERR_SUCCESS : SNMPERR_MALLOC;
                exchange->waiting = 0;
            } else {
                session->s_snmp_errno = SNMPERR_PROTOCOL;
                exchange->status = STAT_ERROR;
                exchange->waiting = 0;
            }
            return 1;
        case NETSNMP_CALLBACK_OP_TIMED_OUT:
            session->s_snmp_errno = SNMPERR_TIMEOUT;
            exchange->status = STAT_TIMEOUT;
            exchange->waiting = 0;
            return 1;
        case NETSNMP_CALLBACK_OP_SEND_FAILED:
        case NETSNMP_CALLBACK_OP_DISCONNECT:
            if (session->s_snmp_errno == SNMPERR_SUCCESS) session->s_snmp_errno = SNMPERR_ABORT;
            exchange->status = STAT_ERROR;
            exchange->waiting = 0;
            return 1;
        default:  // sent again, or a message that failed its security checks: wait on
            return 1;
    }
}

// Whether the last message the session received came from another engine
// than the one its requests are built for. The library drops such a
// message, a Report that the engine ID is unknown included, since it knows
// the user only at the engine the request went to: without this the
// exchange would wait for its time-out.
bool answered_by_another_engine(void* session) {
    const netsnmp_session* opened = snmp_sess_session(session);
    if (opened->securityEngineIDLen == 0) return false;  // a probe: any engine may answer
    const std::string sender = netsnmp::engine_id_of_last_message(snmp_sess_transport(session));
    return !sender.empty() && (sender.size() != opened->securityEngineIDLen ||
                               std::memcmp(sender.data(), opened->securityEngineID, sender.size()) != 0);
}

// Sends `request` (the library's from here on) and waits for its outcome,
// sending it again as the session's retries allow, at the latest until
// `deadline`; other threads use the library while it waits. A failure is
// left in the session's error. A wait ended early leaves the request with
// the library: `exchange` must live until the session is closed.
void run_exchange(void* session, netsnmp_pdu* request, netsnmp::LibraryUse* library, Exchange* exchange,
                  const Deadline& deadline) {
    exchange->request_id = snmp_sess_async_send(session, request, exchange_callback, exchange);
    if (exchange->request_id == 0) {
        snmp_free_pdu(request);
        exchange->waiting = 0;
        return;
    }
    // Every try, and one more for a send again after a Report, within the
    // time-out each (and a second to spare): a wait beyond that, or beyond
    // the caller's deadline, is ended here whatever the library thinks, so
    // an exchange never hangs.
    const netsnmp_session* opened = snmp_sess_session(session);
    const auto tries = static_cast<std::uint64_t>(std::max(opened->retries, 0) + 2);
    const std::uint64_t allowed_ms = tries * static_cast<std::uint64_t>(std::max(opened->timeout, 0L) / 1000) + 1000;
    const Deadline end = Deadline::after_ms(allowed_ms).sooner(deadline);
    while (exchange->waiting) {
        if (end.passed()) {
            snmp_sess_session(session)->s_snmp_errno = SNMPERR_TIMEOUT;
            exchange->status = STAT_TIMEOUT;
            return;
        }
        int descriptors = 0;
        netsnmp_large_fd_set readable;
        netsnmp_large_fd_set_init(&readable, FD_SETSIZE);
        NETSNMP_LARGE_FD_ZERO(&readable);
        timeval until_next_try{};
        int block = 1;
        snmp_sess_select_info2(session, &descriptors, &readable, &until_next_try, &block);
        netsnmp_large_fd_set_cleanup(&readable);
        if (block != 0) {  // nothing outstanding any more
            snmp_sess_session(session)->s_snmp_errno = SNMPERR_ABORT;
            return;
        }
        const long wait_ms = until_next_try.tv_sec * 1000L + (until_next_try.tv_usec + 999) / 1000;
        const std::int32_t waited = read_when_ready(
            session, library, static_cast<std::int32_t>(std::min<std::uint64_t>(wait_ms, end.left_ms())));
        if (waited == kErrTimeout) {
            // Sends again, or ends the exchange as timed out (nothing when
            // the wait ended at the deadline before the library's time).
            snmp_sess_timeout(session);
        } else if (waited != kOk) {
            snmp_sess_session(session)->s_snmp_errno = SNMPERR_BAD_RECVFROM;
            return;
        } else if (exchange->waiting && answered_by_another_engine(session)) {
            snmp_sess_session(session)->s_snmp_errno = SNMPERR_UNKNOWN_ENG_ID;
            exchange->report = SNMPERR_UNKNOWN_ENG_ID;
            exchange->status = STAT_ERROR;
            return;
        }
    }
}

}  // namespace tolv::v3
