/*
 * Decodes one BER-encoded SNMPv1/v2c message from a packet buffer into a packet's target and PDU.
 * message checks the outer SEQUENCE and its length and creates a missing target or PDU. It then
 * calls accept on the target, which calls back into header for the version and community, and
 * finally runs pdu. pdu reads the request or trap header and, unless only headers are wanted, the
 * variable-binding list, one varbind at a time. Each varbind's value calls back into a visit_*
 * method through accept. Existing bindings, OIDs and values in the packet are reused where their
 * types match. Every step reads through the shared reader_, so the steps must run in this order.
 */
#include "snmp/trans_stream_decoder.h"

#include <cstring>

#include "common/allocation.h"
#include "log/module_logger.h"
#include "snmp/ber_tags.h"
#include "snmp/oid_codec.h"
#include "snmp/oid_value.h"
#include "snmp/packet_buffer.h"
#include "snmp/pdu.h"
#include "snmp/target.h"
#include "snmp/trap_v1.h"
#include "snmp/value_factory.h"

using namespace tolv;
using tolv::log::snmp_logger;

namespace {
constexpr std::int32_t kHighestErrorStatus = 18;

// Logs the line as an error and gives kErrDecode, so callers can return the call directly.
std::int32_t refuse(const char* line) {
    snmp_logger().log(log_level::kError, "%s", line);
    return kErrDecode;
}

// The PDU type of a PDU tag, or -2 for a tag that is not a PDU.
std::int32_t pdu_type_of(std::uint8_t tag) {
    if (tag == ber::kTrapV2) return pms_pdu_type::kTrap;
    // A tag in the range kPduBase..kReport maps to its offset, so a tag equal to kPduBase gives
    // type 0.
    if (tag >= ber::kPduBase && tag <= ber::kReport) return tag - ber::kPduBase;
    return -2;
}
}  // namespace

std::int32_t CTransStreamDecoder::message(IPmsSnmpPacket* packet) {
    if (packet == nullptr || buffer_ == nullptr) return kErrBadArgument;
    const std::uint8_t* start = buffer_->cur();
    const std::uint8_t* end = buffer_->data() + buffer_->size();
    // Decoding starts at the buffer's current position, not at its start.
    if (start == nullptr || start > end) return kErrDecode;
    reader_ = ber::Reader(start, end);

    std::uint8_t tag = 0;
    std::size_t length = 0;
    if (reader_.read_byte(&tag) != kOk || tag != ber::kSequence) return kErrDecode;
    if (reader_.read_length(&length) != kOk) return kErrDecode;
    const std::size_t available = static_cast<std::size_t>(end - start);
    const std::size_t header = reader_.consumed();
    // Example: with 50 bytes available and a 2-byte header, a length above 48 is refused as a
    // short packet.
    if (length > available - header) {
        return refuse("decode error: lack of received packet. can't go on decoding any more.");
    }
    // With the same 50 bytes and a length of 40, the reader's end moves to start + 42 and the 8
    // trailing bytes are ignored.
    if (header + length < available) {
        snmp_logger().log(log_level::kInfo, "received packet is redundancy. be cut down.");
        reader_.set_end(start + header + length);
    }

    if (packet->get_target() == nullptr) {
        if (translate_type_ == pms_translate_type::kUnknown) {
            snmp_logger().log(log_level::kError, "decode error: unknown translate type.");
            return kErrBadArgument;
        }
        std::int32_t code = kOk;
        // Only the community model is accepted by pms_create_target, so any other translate type
        // fails here with its code.
        IPmsSnmpTarget* target = pms_create_target(translate_type_, &code);
        if (target == nullptr) return code;
        packet->set_target(target);
    }
    if (packet->get_pdu() == nullptr) {
        std::int32_t code = kOk;
        IPmsPdu* new_pdu = pms_create_pdu(&code);
        if (new_pdu == nullptr) return code;
        packet->set_pdu(new_pdu);
    }
    // accept reaches header for a community target. A USM target reaches v3_header, which refuses
    // with kErrNotSupported.
    if (const std::int32_t code = packet->get_target()->accept(this); code != kOk) return code;
    return pdu(packet->get_pdu());
}

std::int32_t CTransStreamDecoder::header(IPmsCommunity* target) {
    std::uint32_t version = 0;
    // Only v1 and v2c are accepted, and version_ is kept because pdu uses it to choose the v1 or
    // v2 trap layout.
    if (read_number(ber::kInteger, &version) != kOk) return kErrDecode;
    if (version != pms_version::kV1 && version != pms_version::kV2c) {
        return refuse("decode error: unsupported snmp version.");
    }
    version_ = static_cast<std::int32_t>(version);
    target->set_version(version_);
    std::size_t length = 0;
    if (reader_.read_header(ber::kOctetString, &length) != kOk) return kErrDecode;
    const std::uint8_t* bytes = reader_.take(length);
    // The community is a text: it ends at the first NUL.
    char local[64];
    // Communities under 64 bytes use the stack buffer. For example, length 63 stays local with the
    // NUL at local[63], while length 64 allocates 65 bytes, which are freed below.
    char* community = length < sizeof local ? local : static_cast<char*>(allocate(length + 1));
    if (community == nullptr) return kErrNoMemory;
    if (length != 0) std::memcpy(community, bytes, length);
    community[length] = '\0';
    const std::int32_t code = target->set_community(community);
    if (community != local) deallocate(community);
    return code;
}

std::int32_t CTransStreamDecoder::pdu(IPmsPdu* pdu) {
    std::uint8_t tag = 0;
    if (reader_.read_byte(&tag) != kOk) return kErrDecode;
    const std::int32_t type = pdu_type_of(tag);
    if (type < 0) return refuse("decode error: unknown pdu type.");
    pdu->set_type(type);
    std::size_t length = 0;
    if (reader_.read_length(&length) != kOk) return kErrDecode;
    // The PDU must be the last element, filling exactly what remains of the message.
    if (length != reader_.remaining()) return refuse("decode error: pdu length is wrong.");

    std::int32_t code = kOk;
    if (type != pms_pdu_type::kTrap) {
        code = request_header(pdu);
    } else if (version_ == pms_version::kV1) {
        code = trap_v1_header(pdu);
    } else {
        code = trap_v2_header(pdu);
    }
    // When header_only_ is set, the bindings are not read and any existing list is left untouched.
    if (code != kOk || header_only_) return code;

    IPmsVarBindList* list = pdu->get_bindings();
    if (list == nullptr) {
        list = pms_create_varbind_list(&code);
        if (list == nullptr) return code;
        pdu->set_bindings(list);
    }
    if (code = varbind_list(list); code != kOk) return code;
    // A non-zero error status on a non-trap PDU is copied onto the list along with its index;
    // every other case clears the list's status.
    if (type != pms_pdu_type::kTrap && pdu->get_error_status() != 0) {
        list->set_error(pdu->get_error_status(), static_cast<std::uint32_t>(pdu->get_error_index()));
    } else {
        list->set_status(0);
    }
    return kOk;
}

std::int32_t CTransStreamDecoder::request_header(IPmsPdu* pdu) {
    std::uint32_t request_id = 0;
    std::uint32_t error_status = 0;
    std::uint32_t error_index = 0;
    if (read_number(ber::kInteger, &request_id) != kOk) return kErrDecode;
    pdu->set_request_id(static_cast<std::int32_t>(request_id));
    if (read_number(ber::kInteger, &error_status) != kOk) return kErrDecode;
    // The status is read as signed, so a value outside 0..kHighestErrorStatus, negative or too
    // high, is refused.
    if (static_cast<std::int32_t>(error_status) < 0 || static_cast<std::int32_t>(error_status) > kHighestErrorStatus) {
        return refuse("decode error: error_status's value is wrong.");
    }
    pdu->set_error_status(static_cast<std::int32_t>(error_status));
    if (read_number(ber::kInteger, &error_index) != kOk) return kErrDecode;
    pdu->set_error_index(static_cast<std::int32_t>(error_index));
    return kOk;
}

std::int32_t CTransStreamDecoder::trap_v1_header(IPmsPdu* pdu) {
    std::int32_t code = kOk;
    IPmsOid* trap_oid = pdu->get_trap_oid();
    if (trap_oid == nullptr) {
        trap_oid = pms_create_oid(&code);
        if (trap_oid == nullptr) return code;
        // A newly made trap OID is given to the PDU before it is filled, so the PDU holds it even
        // if reading fails.
        pdu->set_trap_oid(trap_oid->as_value());
    }
    if (code = read_oid(trap_oid); code != kOk) return code;
    std::size_t length = 0;  // agent-addr: read and dropped
    // The agent address must carry the IpAddress tag and fit in the message, but its bytes are not
    // stored.
    if (reader_.read_header(ber::kIpAddress, &length) != kOk || reader_.take(length) == nullptr) return kErrDecode;
    std::uint32_t generic = 0;
    std::uint32_t specific = 0;
    if (read_number(ber::kInteger, &generic) != kOk || read_number(ber::kInteger, &specific) != kOk) {
        return kErrDecode;
    }
    // The enterprise OID just read is combined with the generic and specific numbers into the trap
    // OID by make_trap_oid.
    if (code = make_trap_oid(trap_oid, static_cast<std::int32_t>(generic), static_cast<std::int32_t>(specific));
        code != kOk) {
        return code;
    }
    IPmsValue* timestamp = pdu->get_timestamp();
    if (timestamp == nullptr) {
        timestamp = pms_create_value(pms_tag::kTimeTicks, &code);
        if (timestamp == nullptr) return code;
        pdu->set_timestamp(timestamp);
    }
    // read_unsigned expects the value's own type as the tag, so a freshly made timestamp expects
    // TimeTicks.
    return read_unsigned(timestamp);
}

std::int32_t CTransStreamDecoder::varbind_list(IPmsVarBindList* list) {
    std::uint8_t tag = 0;
    std::size_t length = 0;
    if (reader_.read_byte(&tag) != kOk || tag != ber::kSequence) return kErrDecode;
    if (reader_.read_length(&length) != kOk) return kErrDecode;
    // The list, like the PDU, must fill exactly what is left.
    if (length != reader_.remaining()) return refuse("decode error: length of var bind list is wrong.");
    std::uint32_t index = 0;
    while (!reader_.at_end()) {
        // Bindings already in the list are refilled in place by index, and new ones are appended
        // only past the end.
        IPmsVarBind* binding = list->get(index);
        if (binding == nullptr) {
            std::int32_t code = kOk;
            binding = pms_create_varbind(&code);
            if (binding == nullptr) return code;
            if (code = list->append(binding); code != kOk) {
                binding->release();
                return code;
            }
        }
        if (const std::int32_t code = varbind(binding); code != kOk) return code;
        ++index;
    }
    while (list->get_count() > index) list->remove(list->get_count() - 1, nullptr);
    return kOk;
}

std::int32_t CTransStreamDecoder::varbind(IPmsVarBind* binding) {
    std::uint8_t tag = 0;
    std::size_t length = 0;
    if (reader_.read_byte(&tag) != kOk || tag != ber::kSequence) return kErrDecode;
    if (reader_.read_length(&length) != kOk) return kErrDecode;
    // The count of bytes consumed so far, taken after the SEQUENCE header, is the baseline for the
    // length check at the end.
    const std::size_t before = reader_.consumed();

    std::int32_t code = kOk;
    if (IPmsOid* name = binding->get_oid(); name != nullptr) {
        code = read_oid(name);
    } else {  // the usual case: a binding of our own making, read straight into our OID
        auto* fresh = create<CPmsOidValue>();
        if (fresh == nullptr) return kErrNoMemory;
        binding->set_oid(fresh);
        code = read_own_oid(fresh);
    }
    if (code != kOk) return code;

    std::uint8_t value_tag = 0;
    if (reader_.peek_byte(&value_tag) != kOk) return kErrDecode;
    // The tag is only peeked, because the visit method reads the full element, tag included.
    if (!ber::is_binding_value_tag(value_tag)) return refuse("decode error: unknown asn type.");
    IPmsValue* value = binding->get_value();
    // A value of another type cannot be refilled, so a new one matching the tag replaces it.
    if (value == nullptr || value->get_type() != value_tag) {
        value = pms_create_value(value_tag, &code);
        if (value == nullptr) return code;
        binding->set_value(value);
    }
    if (code = value->accept(this); code != kOk) return code;
    // Catches a varbind whose name and value together do not add up to its declared length.
    if (reader_.consumed() - before != length) return refuse("decode error: length of var bind is wrong.");
    return kOk;
}

std::int32_t CTransStreamDecoder::read_number(std::uint8_t tag, std::uint32_t* out) {
    std::size_t length = 0;
    if (reader_.read_header(tag, &length) != kOk) return kErrDecode;
    const std::uint8_t* bytes = reader_.take(length);
    if (bytes == nullptr) return kErrDecode;
    if (length == 0) {
        *out = 0;
        return kOk;
    }
    // A 5-byte number is allowed only with a leading zero byte, which covers unsigned values with
    // the top bit set.
    if (length == 5 && bytes[0] != 0x00) return kErrDecode;
    // Example: bytes FF give 0xFFFFFFFF (-1), bytes 00 80 give 128, and bytes 00 FF FF FF FF give
    // 0xFFFFFFFF because the leading zero is shifted out.
    std::uint32_t value = (bytes[0] & 0x80) ? 0xFFFFFFFFu : 0;  // sign extension
    for (std::size_t i = 0; i < length; ++i) value = (value << 8) | bytes[i];
    *out = value;
    return kOk;
}

std::int32_t CTransStreamDecoder::read_unsigned(IPmsValue* value) {
    std::uint32_t number = 0;
    // The expected tag is the value's own type, so one routine serves Counter32, Gauge32 and
    // TimeTicks.
    if (read_number(static_cast<std::uint8_t>(value->get_type()), &number) != kOk) return kErrDecode;
    return value->set_uint32(number);
}

std::int32_t CTransStreamDecoder::visit_integer(IPmsValue* value) {
    std::uint32_t number = 0;
    if (read_number(ber::kInteger, &number) != kOk) return kErrDecode;
    return value->set_int32(static_cast<std::int32_t>(number));
}

std::int32_t CTransStreamDecoder::visit_counter64(IPmsValue* value) {
    std::size_t length = 0;
    const std::uint8_t* bytes = nullptr;
    if (reader_.read_header(static_cast<std::uint8_t>(value->get_type()), &length) != kOk ||
        (bytes = reader_.take(length)) == nullptr) {
        return refuse("decode error: counter64 format is wrong.");
    }
    // The last four bytes are the low half, all before them the high half.
    std::uint32_t high = 0;
    std::uint32_t low = 0;
    // Example: 6 bytes 01 02 00 00 00 03 give high 0x0102 and low 3; with 4 bytes or fewer, high
    // stays 0.
    const std::size_t split = length > 4 ? length - 4 : 0;
    for (std::size_t i = 0; i < split; ++i) high = (high << 8) | bytes[i];
    for (std::size_t i = split; i < length; ++i) low = (low << 8) | bytes[i];
    value->set_high32(high);
    return value->set_low32(low);
}

std::int32_t CTransStreamDecoder::visit_octets(IPmsValue* value) {
    std::size_t length = 0;
    if (reader_.read_header(static_cast<std::uint8_t>(value->get_type()), &length) != kOk) return kErrDecode;
    const std::uint8_t* bytes = reader_.take(length);
    if (bytes == nullptr) return kErrDecode;
    return value->set_bytes(bytes, static_cast<std::uint32_t>(length));
}

std::int32_t CTransStreamDecoder::read_empty(IPmsValue* value) {
    std::size_t length = 0;
    if (reader_.read_header(static_cast<std::uint8_t>(value->get_type()), &length) != kOk || length != 0) {
        return kErrDecode;
    }
    return kOk;
}

std::int32_t CTransStreamDecoder::visit_oid(IPmsValue* value) {
    // An OID-typed value without an OID object cannot be filled.
    IPmsOid* oid = value->get_oid();
    return oid ? read_oid(oid) : kErrBadArgument;
}

std::int32_t CTransStreamDecoder::read_own_oid(CPmsOidValue* oid) {
    std::size_t length = 0;
    if (reader_.read_header(ber::kObjectIdentifier, &length) != kOk) return kErrDecode;
    const std::uint8_t* content = reader_.take(length);
    if (content == nullptr) return kErrDecode;
    return decode_own_oid(oid, content, length);
}

std::int32_t CTransStreamDecoder::decode_own_oid(CPmsOidValue* oid, const std::uint8_t* content, std::size_t length) {
    // Only a format error is logged; other codes, such as memory failures, pass through unlogged.
    const std::int32_t code = oid->decode_from(content, length);
    return code == kErrDecode ? refuse("decode error. oid format is wrong.") : code;
}

std::int32_t CTransStreamDecoder::read_oid(IPmsOid* oid) {
    std::size_t length = 0;
    if (reader_.read_header(ber::kObjectIdentifier, &length) != kOk) return kErrDecode;
    const std::uint8_t* content = reader_.take(length);
    if (content == nullptr) return kErrDecode;
    // For our own OID class, the content is decoded directly instead of going through text.
    if (CPmsOidValue* ours = CPmsOidValue::of(oid); ours != nullptr) return decode_own_oid(ours, content, length);
    // Another implementation of IPmsOid: through its text.
    char* text = static_cast<char*>(allocate(ber::oid_text_room(length)));
    if (text == nullptr) return kErrNoMemory;
    // The text buffer is sized by oid_text_room for this content length, and a negative result
    // means the content is malformed.
    const long written = ber::read_oid_content(content, length, text, nullptr);
    const std::int32_t code = written < 0 ? refuse("decode error. oid format is wrong.")
                                          : oid->as_value()->set_bytes(text, static_cast<std::uint32_t>(written));
    deallocate(text);
    return code;
}
