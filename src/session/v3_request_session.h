// v3RequestSession: SNMPv3 requests with the user-based security model,
// carried by the Net-SNMP library. Each exchange opens a library session
// for the USM target, sends the request, reads the answer back into the
// caller's PDU and target, and closes the session. The engine behind each
// peer is remembered for the process (its ID here, its boots and time and
// the user's localised keys in the library), so only the first exchange
// with an engine needs an engine-ID probe; an engine that restarted or was
// replaced is learnt again within the call. Exchanges on other threads go
// on while one waits for its answer.
//
// The parts: v3_message (our PDUs and the library's), v3_exchange (one
// exchange over a library session), v3_engine_request (the engine-ID probe
// and the engine that changed), v3_discovery (engines found by a probe).
#pragma once

#include "common/allocation.h"
#include "session/deadline.h"
#include "session/session.h"

namespace tolv::netsnmp {
class LibraryUse;
}

class v3RequestSession final : public IPmsSession, public tolv::PooledObject {
public:
    void release() override { delete this; }
    std::int32_t send_sync(IPmsPdu* pdu, IPmsSnmpTarget* target) override;
    std::int32_t send_sync(IPmsSnmpPacket* packet) override;
    std::int32_t send_broad_cast_sync(IPmsSnmpPacket* packet, IPmsSnmpPacketList** out) override;
    std::int32_t send_broad_cast_sync(IPmsPdu* pdu, IPmsSnmpTarget* target, IPmsSnmpPacketList** out) override;

private:
    // No exchange of the request waits beyond `deadline`.
    std::int32_t send_sync_internal(IPmsPdu* pdu, IPmsSnmpTarget* target, tolv::netsnmp::LibraryUse* library,
                                    const tolv::Deadline& deadline);
};

IPmsSession* pms_create_v3_request_session(std::int32_t* result);
