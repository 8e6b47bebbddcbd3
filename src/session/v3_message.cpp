/*
 * Translates between the caller's PDU, target and value objects and the net-snmp library's PDUs
 * and codes. build_request turns a caller PDU into a library request: each binding's name text is
 * parsed to an OID, and its value is printed to text for snmp_add_var. read_answer goes the other
 * way: it writes the answer's security settings, sender and engine ID into the target's USM part,
 * then rewrites the caller's bindings in place, reusing what fits. Small mapping functions convert
 * levels, protocols, commands and value tags, returning -1, 0 or null for anything without a
 * counterpart.
 */
#include "session/v3_message.h"

// clang-format off
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
#include <net-snmp/library/large_fd_set.h>
// clang-format on

#include <cstring>
#include <string>

#include "log/module_logger.h"
#include "session/netsnmp_library.h"
#include "snmp/target.h"
#include "snmp/value_factory.h"
#include "transport/datagram_socket.h"
#include "transport/network_address.h"

namespace tolv::v3 {

using tolv::log::snmp_logger;
using tolv::log::TraceScope;

// Answer error statuses from 0 up to this value are passed through as they are; any other status
// becomes kStatusOfUnknownError.
constexpr std::int32_t kHighestErrorStatus = 18;
constexpr std::int32_t kStatusOfUnknownError = 100;
// Capacity, in arcs, of one binding's name; snmp_parse_oid is handed this as the room available
// and gives back the arcs used.
constexpr std::size_t kMaxOid = 128;

// part starts null, so the result is null unless query_interface fills it; read_answer turns null
// into kErrNotSupported.
IPmsUsm* usm_of(IPmsSnmpTarget* target) {
    void* part = nullptr;
    target->query_interface(pms_target_id::kUsm, &part);
    return static_cast<IPmsUsm*>(part);
}

// Own levels 0 to 2 become library levels 1 to 3 (1 gives 2); any other value gives -1, which
// open_session rejects, and read_answer subtracts 1 to map back.
int library_level(std::int32_t level) { return level >= 0 && level <= 2 ? level + 1 : -1; }

// Null for any protocol other than MD5 or SHA, which open_session reports as kErrBadArgument.
const oid* auth_protocol_oid(std::int32_t protocol) {
    if (protocol == pms_usm::kAuthMd5) return usmHMACMD5AuthProtocol;
    if (protocol == pms_usm::kAuthSha) return usmHMACSHA1AuthProtocol;
    return nullptr;
}

// Null for any protocol other than DES or AES, which open_session reports as kErrBadArgument.
const oid* priv_protocol_oid(std::int32_t protocol) {
    if (protocol == pms_usm::kPrivDes) return usmDESPrivProtocol;
    if (protocol == pms_usm::kPrivAes) return usmAESPrivProtocol;
    return nullptr;
}

// Only these four types can be sent; -1 makes build_request fail with kErrBadArgument before
// anything is allocated.
int command_of(std::int32_t type) {
    switch (type) {
        case pms_pdu_type::kGetRequest: return SNMP_MSG_GET;
        case pms_pdu_type::kGetNextRequest: return SNMP_MSG_GETNEXT;
        case pms_pdu_type::kSetRequest: return SNMP_MSG_SET;
        case pms_pdu_type::kTrap: return SNMP_MSG_TRAP2;
        default: return -1;
    }
}

// Covers more commands than command_of, since an answer may be a Response, Report, Inform or bulk
// request; -1 for anything else, stored as it is by read_answer.
std::int32_t type_of(int command) {
    switch (command) {
        case SNMP_MSG_GET: return pms_pdu_type::kGetRequest;
        case SNMP_MSG_GETNEXT: return pms_pdu_type::kGetNextRequest;
        case SNMP_MSG_RESPONSE: return pms_pdu_type::kResponse;
        case SNMP_MSG_SET: return pms_pdu_type::kSetRequest;
        case SNMP_MSG_GETBULK: return pms_pdu_type::kGetBulkRequest;
        case SNMP_MSG_INFORM: return pms_pdu_type::kInformRequest;
        case SNMP_MSG_TRAP2: return pms_pdu_type::kTrap;
        case SNMP_MSG_REPORT: return pms_pdu_type::kReport;
        default: return -1;
    }
}

// The snmp_add_var letter of a value's type, or 0 when it cannot be sent.
char letter_of(std::int32_t tag) {
    // Opaque values share the 's' letter with octet strings, so both are sent as text.
    switch (tag) {
        case pms_tag::kObjectIdentifier: return 'o';
        case pms_tag::kOctetString:
        case pms_tag::kOpaque: return 's';
        case pms_tag::kInteger: return 'i';
        case pms_tag::kCounter32: return 'c';
        case pms_tag::kGauge32: return 'u';
        case pms_tag::kTimeTicks: return 't';
        case pms_tag::kCounter64: return 'C';
        case pms_tag::kIpAddress: return 'a';
        default: return 0;
    }
}

// The own value tag of a library variable type, or -1.
std::int32_t tag_of(u_char type) {
    // Any type not listed here makes read_answer stop with kErrUnavailable.
    switch (type) {
        case ASN_INTEGER: return pms_tag::kInteger;
        case ASN_OCTET_STR:
        case 0xC4: return pms_tag::kOctetString;
        case ASN_NULL: return pms_tag::kNull;
        case ASN_OBJECT_ID: return pms_tag::kObjectIdentifier;
        case ASN_IPADDRESS: return pms_tag::kIpAddress;
        case ASN_COUNTER: return pms_tag::kCounter32;
        case ASN_GAUGE:
        case 0x47: return pms_tag::kGauge32;
        case ASN_TIMETICKS: return pms_tag::kTimeTicks;
        case ASN_OPAQUE: return pms_tag::kOpaque;
        case ASN_COUNTER64: return pms_tag::kCounter64;
        case SNMP_NOSUCHOBJECT: return pms_tag::kNoSuchObject;
        case SNMP_NOSUCHINSTANCE: return pms_tag::kNoSuchInstance;
        case SNMP_ENDOFMIBVIEW: return pms_tag::kEndOfMibView;
        default: return -1;
    }
}

// The value's type was chosen by tag_of from this variable, so the union member read matches it:
// integer for the 32-bit kinds, counter64 for Counter64, string for bytes, objid for OIDs.
std::int32_t fill_value(IPmsValue* value, const netsnmp_variable_list* variable) {
    switch (value->get_type()) {
        case pms_tag::kInteger: return value->set_int32(static_cast<std::int32_t>(*variable->val.integer));
        case pms_tag::kCounter32:
        case pms_tag::kGauge32:
        case pms_tag::kTimeTicks: return value->set_uint32(static_cast<std::uint32_t>(*variable->val.integer));
        case pms_tag::kCounter64:
            value->set_high32(static_cast<std::uint32_t>(variable->val.counter64->high));
            return value->set_low32(static_cast<std::uint32_t>(variable->val.counter64->low));
        case pms_tag::kOctetString:
        case pms_tag::kOpaque:
        case pms_tag::kIpAddress:
            return value->set_bytes(variable->val.string, static_cast<std::uint32_t>(variable->val_len));
        case pms_tag::kObjectIdentifier: {
            IPmsOid* name = value->get_oid();
            // The OID is emptied through its value before the arcs are appended, so a reused value
            // does not keep the arcs of an earlier OID.
            value->clear();
            // val_len counts bytes, not arcs: with 8-byte arcs a 72-byte value has 9 arcs, each
            // narrowed to 32 bits.
            const std::size_t arcs = variable->val_len / sizeof(::oid);  // the library's arc type
            for (std::size_t i = 0; i < arcs; ++i) {
                if (const std::int32_t code = name->append(static_cast<std::uint32_t>(variable->val.objid[i]));
                    code != kOk) {
                    return code;
                }
            }
            return kOk;
        }
        default: return kOk;  // NULL and the exceptions carry nothing
    }
}

// The sender of an answer, from the transport's text of it ("[host]:port"),
// with its port: a later request to the same target, or to an engine found
// by discovery, goes where the answer came from.
IPmcNetworkAddress* sender_of(void* session, const netsnmp_pdu* answer) {
    netsnmp_transport* transport = snmp_sess_transport(session);
    // Null when there is no transport, no formatter or no sender data on the answer; read_answer
    // then leaves the target's address unchanged.
    if (transport == nullptr || transport->f_fmtaddr == nullptr || answer->transport_data == nullptr) return nullptr;
    char* text = transport->f_fmtaddr(transport, answer->transport_data, answer->transport_data_length);
    if (text == nullptr) return nullptr;
    IPmcNetworkAddress* address = nullptr;
    const char* open = std::strchr(text, '[');
    const char* close = open ? std::strchr(open, ']') : nullptr;
    if (close != nullptr) {
        const std::string host(open + 1, static_cast<std::size_t>(close - open - 1));
        const unsigned long port = close[1] == ':' ? std::strtoul(close + 2, nullptr, 10) : 0;
        address =
            pmc_parse_network_address(host.c_str(), static_cast<std::uint16_t>(port <= 0xFFFF ? port : 0), nullptr);
    }
    // Freed on every path past the formatting call, whether or not brackets were found.
    std::free(text);
    return address;
}

// The target is updated first (version, security name, level, context, sender, engine ID) and the
// bindings after; an early return leaves whatever was already set.
std::int32_t read_answer(void* session, const netsnmp_pdu* answer, IPmsPdu* pdu, IPmsSnmpTarget* target) {
    IPmsUsm* usm = usm_of(target);
    if (usm == nullptr) return kErrNotSupported;
    if (answer->version != SNMP_VERSION_3) return kErrBadArgument;
    target->set_version(pms_version::kV3);
    const std::string name(answer->securityName ? answer->securityName : "", answer->securityNameLen);
    usm->set_security_name(name.c_str());
    // Library levels 1 to 3 are stored back as own levels 0 to 2; any other level fails after the
    // security name is already stored.
    if (answer->securityLevel < 1 || answer->securityLevel > 3) return kErrBadArgument;
    usm->set_security_level(answer->securityLevel - 1);
    const std::string context(answer->contextName ? answer->contextName : "", answer->contextNameLen);
    usm->set_context_name(context.c_str());
    if (IPmcNetworkAddress* sender = sender_of(session, answer); sender != nullptr) {
        target->set_address(sender);
        sender->release();
    }
    usm->set_engine_id(answer->securityEngineID, static_cast<std::uint32_t>(answer->securityEngineIDLen));

    std::int32_t code = kOk;
    IPmsVarBindList* list = pdu->get_bindings();
    // A PDU without a list gets a new one, so a fresh PDU can receive an answer.
    if (list == nullptr) {
        list = pms_create_varbind_list(&code);
        if (list == nullptr) return code;
        pdu->set_bindings(list);
    }
    // index walks the answer's variables and the caller's bindings in step: a binding at the same
    // position is reused, and a missing one is created and appended.
    std::uint32_t index = 0;
    for (const netsnmp_variable_list* variable = answer->variables; variable != nullptr;
         variable = variable->next_variable, ++index) {
        const std::int32_t tag = tag_of(variable->type);
        if (tag < 0) return kErrUnavailable;
        IPmsVarBind* binding = list->get(index);
        if (binding == nullptr) {
            binding = pms_create_varbind(&code);
            if (binding == nullptr) return code;
            if (code = list->append(binding); code != kOk) {
                binding->release();
                return code;
            }
        }
        IPmsOid* name_oid = binding->get_oid();
        if (name_oid == nullptr) {
            name_oid = pms_create_oid(&code);
            if (name_oid == nullptr) return code;
            binding->set_oid(name_oid);
        }
        name_oid->as_value()->clear();
        for (std::size_t i = 0; i < variable->name_length; ++i)
            name_oid->append(static_cast<std::uint32_t>(variable->name[i]));
        IPmsValue* value = binding->get_value();
        // A value is reused only when its type already matches the answer's tag; otherwise a new
        // value of that tag replaces it.
        if (value == nullptr || value->get_type() != tag) {
            value = pms_create_value(tag, &code);
            if (value == nullptr) return code;
            binding->set_value(value);
        }
        if (code = fill_value(value, variable); code != kOk) return code;
    }
    while (list->get_count() > index) list->remove(list->get_count() - 1, nullptr);
    pdu->set_type(type_of(answer->command));
    pdu->set_request_id(static_cast<std::int32_t>(answer->reqid));
    const long status = answer->errstat;
    // Status 5 is kept as 5; 42 or a negative status is stored as kStatusOfUnknownError.
    pdu->set_error_status(status >= 0 && status <= kHighestErrorStatus ? static_cast<std::int32_t>(status)
                                                                       : kStatusOfUnknownError);
    pdu->set_error_index(static_cast<std::int32_t>(answer->errindex));
    // A nonzero status is also recorded on the list with its index; otherwise the list's status is
    // reset to 0.
    if (pdu->get_error_status() != 0) {
        list->set_error(pdu->get_error_status(), static_cast<std::uint32_t>(pdu->get_error_index()));
    } else {
        list->set_status(0);
    }
    return kOk;
}

// The library request for the caller's PDU: its type, request-id and
// bindings. On failure nothing is left to free.
std::int32_t build_request(void* session, const IPmsPdu* pdu, netsnmp_pdu** out) {
    *out = nullptr;
    const int command = command_of(pdu->get_type());
    if (command < 0) return kErrBadArgument;
    netsnmp_pdu* request = snmp_pdu_create(command);
    if (request == nullptr) {
        netsnmp::log_error(session, "snmp_pdu_create");
        return kErrNoMemory;
    }
    // The caller's request-id is copied onto the library PDU.
    request->reqid = pdu->get_request_id();
    std::int32_t result = kOk;
    const IPmsVarBindList* bindings = pdu->get_bindings();
    // The loop stops at the first failure, and the request is then freed below, so the caller
    // never receives a partly built request.
    for (std::uint32_t i = 0; result == kOk && bindings != nullptr && i < bindings->get_count(); ++i) {
        const IPmsVarBind* binding = bindings->get(i);
        if (binding->get_oid() == nullptr || binding->get_value() == nullptr) {
            result = kErrBadArgument;
            break;
        }
        oid name[kMaxOid];
        // Passed in as the room in name and given back as the number of arcs parsed.
        std::size_t name_length = kMaxOid;
        std::uint32_t text_length = 0;
        // The OID's value bytes hold its text form, which snmp_parse_oid reads.
        const auto* bytes = binding->get_oid()->as_value()->get_bytes(&text_length, nullptr);
        const std::string name_text(reinterpret_cast<const char*>(bytes), text_length);
        if (snmp_parse_oid(name_text.c_str(), name, &name_length) == nullptr) {
            netsnmp::log_error(session, "snmp_parse_oid");
            result = kErrBadArgument;
            break;
        }
        const IPmsValue* value = binding->get_value();
        // Null values are added as a name with no value, as in a GET.
        if (value->get_type() == pms_tag::kNull) {
            snmp_add_null_var(request, name, name_length);
            continue;
        }
        const char letter = letter_of(value->get_type());
        if (letter == 0) {
            result = kErrNotSupported;
            break;
        }
        // The value is printed to text, and snmp_add_var parses that text by the letter; a value
        // that prints nothing is sent as an empty string.
        IPmcByteString* printed = value->to_text(static_cast<std::int32_t*>(nullptr));
        const char* text = printed && printed->get_length() ? printed->get_data() : "";
        if (const int status = snmp_add_var(request, name, name_length, letter, text); status != 0) {
            netsnmp::log_error(session, "snmp_add_var");
            // A nonzero status from the library is mapped to a result code, and the loop ends once
            // the printed text is released.
            result = netsnmp::result_of(status);
        }
        // Released whether or not the binding was added.
        if (printed != nullptr) printed->release();
    }
    if (result != kOk) {
        snmp_free_pdu(request);
        return result;
    }
    *out = request;
    return kOk;
}

}  // namespace tolv::v3
