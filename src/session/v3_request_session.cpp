/*
 * Sends SNMPv3 requests through the Net-SNMP library, one library session per exchange. Both
 * send_sync overloads end in send_sync_internal, which opens a session for the target's USM, runs
 * the exchange, reads any answer back into the caller's PDU and target, and closes the session.
 * The broadcast overloads first probe for engines. They then ask each found engine on worker
 * threads under one deadline and gather the answered requests into a new packet list. The caller's
 * LibraryUse is paused while the workers run, and each worker takes its own.
 */
#include "session/v3_request_session.h"

// clang-format off
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
#include <net-snmp/library/large_fd_set.h>
// clang-format on

#include <algorithm>
#include <new>
#include <vector>

#include "common/result.h"
#include "log/module_logger.h"
#include "session/request_id.h"
#include "session/v3_discovery.h"
#include "session/v3_engine_request.h"
#include "session/v3_exchange.h"
#include "session/v3_message.h"
#include "snmp/packet.h"

using namespace tolv;
using namespace tolv::v3;
using tolv::log::snmp_logger;
using tolv::log::TraceScope;

std::int32_t v3RequestSession::send_sync(IPmsPdu* pdu, IPmsSnmpTarget* target) {
    TraceScope trace(snmp_logger(), "v3RequestSession::send_sync(IPmsSnmpPacket*)");
    netsnmp::LibraryUse library;
    // No deadline of our own bounds this exchange.
    return send_sync_internal(pdu, target, &library, Deadline::never());
}

std::int32_t v3RequestSession::send_sync(IPmsSnmpPacket* packet) {
    TraceScope trace(snmp_logger(), "v3RequestSession::send_sync(IPmsSnmpPacket*)");
    if (packet == nullptr) return kErrBadArgument;
    // with_packet_parts hands the packet's PDU and target to the overload above, whose result is
    // returned.
    return with_packet_parts(packet, [this](IPmsPdu* pdu, IPmsSnmpTarget* target) { return send_sync(pdu, target); });
}

std::int32_t v3RequestSession::send_broad_cast_sync(IPmsSnmpPacket* packet, IPmsSnmpPacketList** out) {
    TraceScope trace(snmp_logger(), "v3RequestSession::send_broad_cast_sync(IPmsSnmpPacket*, IPmsSnmpPacketList**)");
    if (packet == nullptr) return kErrBadArgument;
    return with_packet_parts(
        packet, [this, out](IPmsPdu* pdu, IPmsSnmpTarget* target) { return send_broad_cast_sync(pdu, target, out); });
}

std::int32_t v3RequestSession::send_broad_cast_sync(IPmsPdu* pdu, IPmsSnmpTarget* target, IPmsSnmpPacketList** out) {
    // The discovery's time runs from its call, the library's start included.
    const Deadline deadline = target != nullptr ? discovery_deadline(target) : Deadline::never();
    netsnmp::LibraryUse library;
    TraceScope trace(snmp_logger(),
                     "v3RequestSession::send_broad_cast_sync(IPmsPdu*, IPmsSnmpTarget*, IPmsSnmpPacketList**)");
    if (pdu == nullptr || target == nullptr || out == nullptr) return kErrBadArgument;
    *out = nullptr;
    if (library.status() != kOk) return library.status();
    Discovery discovery;
    discovery.library = &library;
    if (const std::int32_t code = get_engine_id_broad_cast(target, &discovery); code != kOk) return code;
    std::int32_t result = kOk;
    IPmsSnmpPacketList* list = pms_create_packet_list(&result);
    if (list == nullptr) return result;

    // Every engine that answered the probe is asked in turn; a silent one
    // (or a spoofed answer) would hold the call for a whole exchange each.
    // So the engines are asked kEnginesAtOnce at a time, each on a thread of
    // its own, at most kMaxEnginesAsked of them, and no exchange waits
    // beyond the discovery's deadline: an engine not answered by then is
    // left out, as a silent one is.
    std::vector<EngineAsk> asks;
    try {
        // Reserving up front keeps push_back below from throwing, so every error path can release
        // the asks made so far.
        asks.reserve(std::min(discovery.engines.size(), kMaxEnginesAsked));
    } catch (const std::bad_alloc&) {
        list->release();
        return kErrNoMemory;
    }
    for (IPmsSnmpTarget* engine : discovery.engines) {
        if (asks.size() == kMaxEnginesAsked) {
            snmp_logger().log(log_level::kWarn, "discovery: %zu engines answered; the first %zu are asked",
                              discovery.engines.size(), kMaxEnginesAsked);
            break;
        }
        EngineAsk ask;
        if (const std::int32_t code = prepare_ask(pdu, target, engine, &ask); code != kOk) {
            for (EngineAsk& made : asks) made.release();
            list->release();
            return code;
        }
        // An ask with no request is left out without failing the call.
        if (ask.request != nullptr) asks.push_back(ask);  // reserved: does not throw
    }
    // The caller's library use is paused while the workers run, each opening its own LibraryUse in
    // the lambda. It is resumed once all are done or the deadline has passed.
    library.pause();
    const std::size_t not_asked = ask_engines(
        asks,
        [this, &deadline](EngineAsk& ask) {
            netsnmp::LibraryUse use;
            ask.result = send_sync_internal(ask.request, ask.target, &use, deadline);
        },
        deadline);
    library.resume();
    if (not_asked != 0) {
        snmp_logger().log(log_level::kWarn, "discovery: the time ran out before %zu of %zu engines were asked",
                          not_asked, asks.size());
    }

    for (EngineAsk& ask : asks) {
        // Once a result that does not merely skip an engine is seen, every later ask is released
        // without a packet. A skipping result lets the loop go on.
        if (result != kOk && !skips_engine(result)) {
            ask.release();
            continue;
        }
        result = ask.result;
        // A packet is made only for an engine that answered; a failed ask is released here
        // instead.
        IPmsSnmpPacket* packet = result == kOk ? pms_create_packet(&result) : nullptr;
        if (packet == nullptr) {
            ask.release();
            continue;
        }
        // The packet now holds the ask's request and target, so the ask is not released on this
        // path. If the list refuses the packet, releasing the packet is the cleanup.
        packet->set_pdu(ask.request);
        packet->set_target(ask.target);
        if (result = list->add_tail(packet); result != kOk) packet->release();
    }
    // result holds the last ask's or add_tail's outcome. A result that only skips an engine still
    // returns the list of engines that did answer, which may be empty.
    if (result != kOk && !skips_engine(result)) {
        list->release();
        return result;
    }
    *out = list;
    return kOk;
}

std::int32_t v3RequestSession::send_sync_internal(IPmsPdu* pdu, IPmsSnmpTarget* target, netsnmp::LibraryUse* library,
                                                  const Deadline& deadline) {
    TraceScope trace(snmp_logger(), "v3RequestSession::send_sync_internal(IPmsPdu*, IPmsSnmpTarget*)");
    if (pdu == nullptr || target == nullptr) return kErrBadArgument;
    if (library->status() != kOk) return library->status();
    IPmsUsm* usm = usm_of(target);
    if (usm == nullptr) return kErrNotSupported;  // a community target
    if (target->get_address() == nullptr) return kErrBadArgument;
    // Each call takes a fresh request-id, written into the caller's PDU before sending.
    pdu->set_request_id(next_request_id());

    // The library may still call back for a request whose wait was ended
    // early, up to the session's close: every exchange outlives the session.
    Exchanges exchanges;
    void* session = nullptr;
    if (const std::int32_t code = open_session(target, usm, &session); code != kOk) return code;
    const Exchange* outcome = nullptr;
    std::int32_t result = ask(session, pdu, library, &exchanges, &outcome, deadline);
    if (outcome != nullptr && outcome->status != STAT_SUCCESS) {
        netsnmp::log_error(session, "snmp_synch_response");
        // A timeout maps to kErrTimeout, otherwise the session's own error is used. kErrReceive
        // stands in when that reports success, so a failed exchange never returns kOk.
        result = outcome->status == STAT_TIMEOUT ? kErrTimeout : session_result(session);
        if (result == kOk) result = kErrReceive;
    }
    if (outcome != nullptr && outcome->answer != nullptr) {
        // An answer is read even after a failure, so the caller's PDU carries what came back. Its
        // result counts only when the exchange itself succeeded.
        const std::int32_t read = read_answer(session, outcome->answer, pdu, target);
        if (result == kOk) result = read;
    }
    // Every path past open_session reaches this close.
    snmp_sess_close(session);
    return result;
}

IPmsSession* pms_create_v3_request_session(std::int32_t* result) {
    auto* session = create<v3RequestSession>();
    // A failed allocation is reported as kErrNoMemory through fail.
    if (session == nullptr) return fail<IPmsSession>(result, kErrNoMemory);
    set_result(result, kOk);
    return session;
}
