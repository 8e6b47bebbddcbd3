#include "session/v3_discovery.h"

// clang-format off
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
#include <net-snmp/library/large_fd_set.h>
// clang-format on

#include <algorithm>
#include <cstring>
#include <new>
#include <thread>

#include "log/module_logger.h"
#include "platform/kernel.h"
#include "session/netsnmp_transport.h"
#include "session/v3_exchange.h"
#include "session/v3_message.h"
#include "snmp/target.h"
#include "transport/datagram_socket.h"

namespace tolv::v3 {

using tolv::log::snmp_logger;
using tolv::log::TraceScope;

Deadline discovery_deadline(const IPmsSnmpTarget* target) {
    const auto timeout_ms = static_cast<std::uint64_t>(std::max<std::int32_t>(target->get_timeout(), 0));
    const auto tries = static_cast<std::uint64_t>(std::max<std::int32_t>(target->get_retries(), 0)) + 1;
    // Beyond the farthest deadline there is none: that also keeps the
    // product from overflowing.
    if (timeout_ms != 0 && tries > Deadline::kFarthestMs / kDiscoveryWaits / timeout_ms) return Deadline::never();
    return Deadline::after_ms(kDiscoveryWaits * tries * timeout_ms - timeout_ms);
}

// An engine that cannot be asked (its answer unreadable, the user refused,
// nothing received or no answer in time) is left out of a discovery; any
// other failure ends it.
bool skips_engine(std::int32_t result) {
    return result == kErrDecode || result == kErrAuthentication || result == kErrReceive || result == kErrTimeout;
}

void add_engine(Discovery* discovery, const IPmcNetworkAddress* sender, const netsnmp_pdu* answer) {
    const std::size_t length = std::strlen(sender->text());
    for (const IPmsSnmpTarget* known : discovery->engines) {
        const IPmcNetworkAddress* address = known->get_address();
        if (address == nullptr || address->text() == nullptr) return;
        if (std::strlen(address->text()) == length && std::memcmp(address->text(), sender->text(), length) == 0) {
            return;  // this engine answered before
        }
    }
    std::int32_t code = kOk;
    IPmsUsm* engine = pms_create_usm_target(&code);
    if (engine == nullptr) return;
    if (engine->set_address(sender) != kOk ||
        engine->set_engine_id(answer->securityEngineID, static_cast<std::uint32_t>(answer->securityEngineIDLen)) !=
            kOk) {
        engine->release();
        return;
    }
    try {
        discovery->engines.push_back(engine);
    } catch (const std::bad_alloc&) {
        engine->release();
    }
}

// Called by the library for every message that answers the probe. The
// probe stays open (0), since every engine that heard it may answer.
int broadcast_callback(int operation, netsnmp_session*, int, netsnmp_pdu* answer, void* magic) {
    TraceScope trace(snmp_logger(), "broadcast_callback");
    auto* discovery = static_cast<Discovery*>(magic);
    if (operation != NETSNMP_CALLBACK_OP_RECEIVED_MESSAGE || answer == nullptr) return 0;
    if (IPmcNetworkAddress* sender = sender_of(discovery->session, answer); sender != nullptr) {
        add_engine(discovery, sender, answer);
        sender->release();
    }
    return 0;
}

// Sends the probe once per try and collects the engines that answer within
// the target's time-out; the end of the waiting time ends the collection.
std::int32_t probe_engines(void* session, const IPmsSnmpTarget* target, Discovery* discovery) {
    DataGramSocket* datagram_socket = netsnmp::socket_of(snmp_sess_transport(session));
    if (datagram_socket == nullptr) return kErrBadArgument;
    if (const std::int32_t code = datagram_socket->set_broadcast(true); code != kOk) return code;
    const auto timeout = static_cast<std::uint32_t>(std::max<std::int32_t>(target->get_timeout(), 0));
    for (std::int32_t attempt = 0; attempt <= std::max<std::int32_t>(target->get_retries(), 0); ++attempt) {
        netsnmp_pdu* probe = build_probe_pdu();
        if (probe == nullptr) {
            netsnmp::log_error(session, "snmpv3_build_probe_pdu");
            return kErrNoMemory;
        }
        if (snmp_sess_async_send(session, probe, broadcast_callback, discovery) == 0) {
            netsnmp::log_error(session, "snmp_sess_synch_response_cb");
            snmp_free_pdu(probe);
            return session_result(session);
        }
        const std::uint32_t start = platform::tick_count();
        for (std::uint32_t spent = 0; spent < timeout; spent = platform::tick_count() - start) {
            const std::int32_t waited =
                read_when_ready(session, discovery->library, static_cast<std::int32_t>(timeout - spent));
            if (waited == kErrTimeout) break;
            if (waited != kOk) return waited;
        }
    }
    return kOk;
}

// Collects one USM target per engine that answers a probe sent to the
// target's (broadcast) address.
std::int32_t get_engine_id_broad_cast(IPmsSnmpTarget* target, Discovery* discovery) {
    TraceScope trace(snmp_logger(), "v3RequestSession::get_engine_id_broad_cast");
    if (target == nullptr || discovery == nullptr) return kErrBadArgument;
    IPmsUsm* usm = usm_of(target);
    if (usm == nullptr) return kErrNotSupported;
    void* session = nullptr;
    if (const std::int32_t code = open_session(target, usm, &session); code != kOk) return code;
    discovery->session = session;
    const std::int32_t result = probe_engines(session, target, discovery);
    discovery->session = nullptr;
    snmp_sess_close(session);
    return result;
}

// The discovery's target and request, addressed to the engine found; an
// engine that cannot be asked for want of memory is left out (no request).
std::int32_t prepare_ask(const IPmsPdu* pdu, const IPmsSnmpTarget* target, const IPmsSnmpTarget* engine,
                         EngineAsk* ask) {
    std::int32_t code = kOk;
    ask->target = target->clone(&code);
    if (ask->target == nullptr) return kOk;
    IPmsUsm* usm = usm_of(ask->target);
    const IPmsUsm* found = usm_of(const_cast<IPmsSnmpTarget*>(engine));
    if (usm == nullptr || found == nullptr) {
        ask->release();
        return kErrBadArgument;
    }
    ask->target->set_address(engine->get_address());
    const IPmcByteString* engine_id = found->get_engine_id();
    usm->set_engine_id(engine_id ? engine_id->get_data() : nullptr, engine_id ? engine_id->get_length() : 0);
    ask->request = pdu->clone(&code);
    if (ask->request == nullptr) ask->release();
    return kOk;
}

std::size_t ask_engines(std::vector<EngineAsk>& asks, const std::function<void(EngineAsk&)>& ask,
                        const Deadline& deadline) {
    for (std::size_t first = 0; first < asks.size(); first += kEnginesAtOnce) {
        if (deadline.passed()) {
            for (std::size_t i = first; i < asks.size(); ++i) asks[i].result = kErrTimeout;
            return asks.size() - first;
        }
        const std::size_t end = std::min(asks.size(), first + kEnginesAtOnce);
        std::vector<std::thread> workers;
        try {
            workers.reserve(end - first);
        } catch (const std::bad_alloc&) {
        }
        for (std::size_t i = first; i < end; ++i) {
            EngineAsk* one = &asks[i];
            try {
                workers.emplace_back([&ask, one] { ask(*one); });
            } catch (...) {
                ask(*one);  // no thread to be had: this one asks
            }
        }
        for (std::thread& worker : workers) worker.join();
    }
    return 0;
}

}  // namespace tolv::v3
