/*
 * Implements the finder by handing all set-up to a CPmcGetData held as state_. init fills that
 * object's address, target and PDU, and add_oid_string fills its PDU. send_broad_cast then marks
 * the PDU as a GetRequest and sends it once through a session dispatcher made for that call. init
 * must therefore come before send_broad_cast, which returns kErrEmpty until a PDU and a target
 * exist.
 */
#include "client/find_device_snmp.h"

#include "common/result.h"
#include "session/session_dispatcher.h"
#include "snmp/pdu.h"
#include "tolvcomm/result_codes.h"

using namespace tolv;

std::int32_t CPmcFindDeviceSnmp::init(const char* address, IPmcNetworkAddress::EProtocol protocol,
                                      std::uint16_t port, std::int32_t version, const char* security_name,
                                      std::int32_t security_level, std::int32_t auth_protocol,
                                      std::int32_t priv_protocol, const char* auth_passphrase,
                                      const char* priv_passphrase, const char* context_name, std::int32_t timeout_ms,
                                      std::int32_t retries, std::uint32_t max_message_size) {
    return state_.init(address, protocol, port, version, security_name, security_level, auth_protocol, priv_protocol,
                       auth_passphrase, priv_passphrase, context_name, timeout_ms, retries, max_message_size);
}

std::int32_t CPmcFindDeviceSnmp::send_broad_cast(IPmsSnmpPacketList** out) {
    if (out == nullptr) return kErrBadArgument;
    if (state_.pdu_ == nullptr || state_.target() == nullptr) return kErrEmpty;  // no init yet
    // The type is set here on every send, so the PDU filled by add_oid_string always goes out as a
    // GetRequest.
    state_.pdu_->set_type(pms_pdu_type::kGetRequest);
    std::int32_t code = kOk;
    IPmsSession* dispatcher = pms_create_session_dispatcher(&code);
    if (dispatcher == nullptr) return kErrNoMemory;
    IPmsSnmpPacketList* list = nullptr;
    code = dispatcher->send_broad_cast_sync(state_.pdu_, state_.target(), &list);
    // The dispatcher lives for this one send only and is released whatever the outcome.
    dispatcher->release();
    // *out is written only on success; on a failing send the caller's pointer keeps the value it
    // had.
    if (code == kOk) *out = list;
    return code;
}

IPmcFindDeviceSnmp* pmc_create_find_device_snmp(std::int32_t* result) {
    auto* finder = create<CPmcFindDeviceSnmp>();
    // create returns null when allocation fails; the caller then gets null and kErrNoMemory in
    // *result.
    if (finder == nullptr) return fail<IPmcFindDeviceSnmp>(result, kErrNoMemory);
    set_result(result, kOk);
    return finder;
}
