// Between the library's messages and ours: the USM part of a target, the
// library's identifiers of the protocols, a request built from our PDU and
// an answer read back into it.
#pragma once

// clang-format off
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
// clang-format on

#include <cstdint>

#include "tolvcomm/network_address.h"
#include "tolvcomm/pdu.h"
#include "tolvcomm/target.h"

namespace tolv::v3 {

// The USM part of a target, or null for a community target.
IPmsUsm* usm_of(IPmsSnmpTarget* target);
// The library's OID of an authentication (1 MD5, 2 SHA) or privacy (1 DES,
// 2 AES) protocol code, or null.
const oid* auth_protocol_oid(std::int32_t protocol);
const oid* priv_protocol_oid(std::int32_t protocol);
// The library's security level of ours (0, 1, 2), or -1.
int library_level(std::int32_t level);
// The sender of an answer, with its port (a new address the caller releases).
IPmcNetworkAddress* sender_of(void* session, const netsnmp_pdu* answer);
// The answer's type, request-id, error-status and bindings into `pdu`, and
// its sender into `target`.
std::int32_t read_answer(void* session, const netsnmp_pdu* answer, IPmsPdu* pdu, IPmsSnmpTarget* target);
// The library request for the caller's PDU: its type, request-id and
// bindings. On failure nothing is left to free.
std::int32_t build_request(void* session, const IPmsPdu* pdu, netsnmp_pdu** out);

}  // namespace tolv::v3
