/*
 * Routes each request to one of two sessions, chosen by the target's security model and version:
 * community with v1 or v2c goes to the request session, USM with v3 goes to the SNMPv3 session,
 * and any other pair is refused. select makes each session the first time it is needed and keeps
 * it for later calls. Each send method checks its arguments, selects a session and passes the call
 * on unchanged. The destructor releases whichever sessions were made.
 */
#include "session/session_dispatcher.h"

#include "common/result.h"
#include "log/module_logger.h"
#include "session/request_session.h"
#include "session/v3_request_session.h"
#include "tolvcomm/result_codes.h"

using namespace tolv;


SessionDispatcher::~SessionDispatcher() {
    if (IPmsSession* session = v3_session_.load(); session != nullptr) session->release();
    if (IPmsSession* session = community_session_.load(); session != nullptr) session->release();
}

std::int32_t SessionDispatcher::select(const IPmsSnmpTarget* target, IPmsSession** out) {
    if (target == nullptr) return kErrBadArgument;
    const std::int32_t model = target->get_security_model();
    const std::int32_t version = target->get_version();
    std::atomic<IPmsSession*>* slot = nullptr;
    if (model == pms_security_model::kCommunity && (version == pms_version::kV1 || version == pms_version::kV2c)) {
        slot = &community_session_;
    } else if (model == pms_security_model::kUsm && version == pms_version::kV3) {
        slot = &v3_session_;
    } else {
        return kErrBadArgument;
    }
    // The acquire load pairs with the release store below, so a thread that sees a non-null
    // pointer also sees a fully built session, without taking the mutex.
    IPmsSession* session = slot->load(std::memory_order_acquire);
    if (session == nullptr) {
        std::lock_guard guard(lock_);
        // Checked again under the lock because another thread may have made the session between
        // the first load and the lock; without this check two sessions would be made and one would
        // be lost.
        session = slot->load(std::memory_order_relaxed);
        if (session == nullptr) {
            session = slot == &community_session_ ? pms_create_request_session(nullptr)
                                                  : pms_create_v3_request_session(nullptr);
            slot->store(session, std::memory_order_release);
        }
        // A failed creation leaves the slot null, so the next call tries to make the session
        // again.
        if (session == nullptr) return kErrNoMemory;
    }
    *out = session;
    return kOk;
}

std::int32_t SessionDispatcher::send_sync(IPmsPdu* pdu, IPmsSnmpTarget* target) {
    if (pdu == nullptr || target == nullptr) return kErrBadArgument;
    IPmsSession* session = nullptr;
    if (const std::int32_t code = select(target, &session); code != kOk) return code;
    return session->send_sync(pdu, target);
}

std::int32_t SessionDispatcher::send_sync(IPmsSnmpPacket* packet) {
    if (packet == nullptr) return kErrBadArgument;
    IPmsSession* session = nullptr;
    // A packet with no target gets kErrBadArgument from select.
    if (const std::int32_t code = select(packet->get_target(), &session); code != kOk) return code;
    return session->send_sync(packet);
}

std::int32_t SessionDispatcher::send_broad_cast_sync(IPmsSnmpPacket* packet, IPmsSnmpPacketList** out) {
    if (packet == nullptr) return kErrBadArgument;
    IPmsSession* session = nullptr;
    if (const std::int32_t code = select(packet->get_target(), &session); code != kOk) return code;
    return session->send_broad_cast_sync(packet, out);
}

std::int32_t SessionDispatcher::send_broad_cast_sync(IPmsPdu* pdu, IPmsSnmpTarget* target, IPmsSnmpPacketList** out) {
    log::TraceScope trace(log::snmp_logger(), "SessionDispatcher::send_broad_cast_sync");
    if (pdu == nullptr || target == nullptr || out == nullptr) return kErrBadArgument;
    IPmsSession* session = nullptr;
    if (const std::int32_t code = select(target, &session); code != kOk) return code;
    return session->send_broad_cast_sync(pdu, target, out);
}

IPmsSession* pms_create_session_dispatcher(std::int32_t* result) {
    auto* dispatcher = create<SessionDispatcher>();
    if (dispatcher == nullptr) return fail<IPmsSession>(result, kErrNoMemory);
    set_result(result, kOk);
    return dispatcher;
}
