/*
 * Encodes a packet's target and PDU into its packet buffer as one BER SNMPv1/v2c message. Each
 * element is written content first, then length, then tag, so the message is put down from its
 * last byte to its first. That is why message writes the PDU before the community header and why
 * every header field goes in reverse order. mark records where an element's content ends, and
 * close adds the length and tag in front of it. Overflow is checked after writing, and the
 * buffer's current position is then set to the first byte of the encoding.
 */
#include "snmp/trans_stream_encoder.h"

#include <cstring>

#include "log/module_logger.h"
#include "snmp/ber_tags.h"
#include "snmp/oid_codec.h"
#include "snmp/oid_text.h"
#include "snmp/oid_value.h"
#include "snmp/packet_buffer.h"
#include "snmp/trap_v1.h"

using namespace tolv;
using tolv::log::snmp_logger;

std::int32_t CTransStreamEncoder::message(IPmsSnmpPacket* packet) {
    if (packet == nullptr || buffer_ == nullptr) return kErrBadArgument;
    IPmsSnmpTarget* target = packet->get_target();
    IPmsPdu* pdu_to_write = packet->get_pdu();
    if (target == nullptr || pdu_to_write == nullptr) return kErrBadArgument;
    version_ = target->get_version();
    const std::int32_t max_size = target->get_max_size();
    // A non-positive maximum size is passed on as 0, leaving the buffer to choose its size.
    if (!buffer_->allocate(max_size > 0 ? static_cast<std::uint32_t>(max_size) : 0)) return kErrNoMemory;
    writer_ = ber::Writer(buffer_->data(), buffer_->size());
    const std::uint8_t* end = writer_.mark();

    if (const std::int32_t code = pdu(pdu_to_write); code != kOk) return code;
    // accept calls back into header, writing the community and version in front of the PDU.
    if (const std::int32_t code = target->accept(this); code != kOk) return code;
    writer_.close(ber::kSequence, end);
    if (writer_.overflow()) return kErrRequestTooLarge;
    // The start of the encoding is the writer's final position, so cur marks the first byte to
    // send.
    buffer_->set_cur(static_cast<std::uint32_t>(writer_.position() - buffer_->data()));
    return kOk;
}

std::int32_t CTransStreamEncoder::header(IPmsCommunity* target) {
    const char* community = target->get_community();
    const std::uint8_t* start = writer_.mark();
    // A null community becomes an empty OCTET STRING.
    if (community != nullptr) writer_.put_bytes(community, std::strlen(community));
    writer_.close(ber::kOctetString, start);
    // Written after the community, so it comes first on the wire.
    writer_.put_integer(ber::kInteger, version_);
    return kOk;
}

std::int32_t CTransStreamEncoder::pdu(IPmsPdu* pdu) {
    const std::uint8_t* end = writer_.mark();
    IPmsVarBindList* bindings = pdu->get_bindings();
    if (bindings != nullptr) {
        if (const std::int32_t code = varbind_list(bindings); code != kOk) return code;
    } else {
        // Without a binding list, an empty SEQUENCE is still written.
        writer_.close(ber::kSequence, end);  // an empty list
    }
    const std::int32_t type = pdu->get_type();
    std::int32_t code = kOk;
    if (type != pms_pdu_type::kTrap) {
        code = request_header(pdu);
    } else if (version_ == pms_version::kV1) {
        code = trap_v1_header(pdu);
    } else {
        code = trap_v2_header(pdu);
    }
    if (code != kOk) return code;
    const bool v2_trap = type == pms_pdu_type::kTrap && version_ == pms_version::kV2c;
    // v2c traps take the dedicated trap tag; all other PDUs, v1 traps included, use kPduBase plus
    // their type.
    writer_.close(v2_trap ? ber::kTrapV2 : static_cast<std::uint8_t>(ber::kPduBase + type), end);
    return kOk;
}

std::int32_t CTransStreamEncoder::varbind_list(IPmsVarBindList* list) {
    const std::uint8_t* end = writer_.mark();
    // From the last binding to the first: after an overflow the count says
    // how many bindings, counted from the end, fitted.
    for (std::uint32_t i = list->get_count(); i-- > 0;) {
        if (const std::int32_t code = varbind(list->get(i)); code != kOk) return code;
        if (writer_.overflow()) return kErrRequestTooLarge;
        // encoded_ counts each binding that fitted; encoded_count reports it after an overflow.
        ++encoded_;
    }
    writer_.close(ber::kSequence, end);
    return kOk;
}

std::int32_t CTransStreamEncoder::varbind(IPmsVarBind* binding) {
    const std::uint8_t* end = writer_.mark();
    // A binding without a value is written as NULL: length 0, then the NULL tag.
    if (IPmsValue* value = binding->get_value(); value != nullptr) {
        if (const std::int32_t code = value->accept(this); code != kOk) return code;
    } else {
        writer_.put_byte(0);
        writer_.put_byte(ber::kNull);
    }
    IPmsOid* name = binding->get_oid();
    // A binding without a name fails, after its value was already written.
    if (name == nullptr) return kErrBadArgument;
    if (const std::int32_t code = visit_oid(name->as_value()); code != kOk) return code;
    writer_.close(ber::kSequence, end);
    return kOk;
}

std::int32_t CTransStreamEncoder::request_header(IPmsPdu* pdu) {
    // Written in reverse order, so the wire reads request id, error status, then error index.
    writer_.put_integer(ber::kInteger, pdu->get_error_index());
    writer_.put_integer(ber::kInteger, pdu->get_error_status());
    writer_.put_integer(ber::kInteger, pdu->get_request_id());
    return kOk;
}

std::int32_t CTransStreamEncoder::trap_v1_header(IPmsPdu* pdu) {
    TrapV1Fields fields;
    // trap_v1_fields_of gives the enterprise OID as a reference that is released once it has been
    // written.
    if (const std::int32_t code = trap_v1_fields_of(pdu, &fields); code != kOk) return code;
    visit_timeticks(pdu->get_timestamp());
    writer_.put_integer(ber::kInteger, fields.specific);
    writer_.put_integer(ber::kInteger, fields.generic);
    static const std::uint8_t kAnyAgent[4] = {0, 0, 0, 0};  // agent-addr 0.0.0.0
    writer_.put_bytes(kAnyAgent, sizeof kAnyAgent);
    writer_.put_length(sizeof kAnyAgent);
    writer_.put_byte(ber::kIpAddress);
    const std::int32_t code = visit_oid(fields.enterprise->as_value());
    fields.enterprise->release();
    return code;
}

std::int32_t CTransStreamEncoder::put_oid_text(const char* text, std::size_t length, const std::uint8_t** content) {
    const std::uint8_t* end = writer_.mark();
    const std::int32_t code = ber::put_oid_content(writer_, text, length);
    if (code == kErrBadArgument) {
        snmp_logger().log(log_level::kError, "encode error:oid size is 1.");
        return code;
    }
    if (code != kOk) return code;
    // Captured before close, so it points at the first content byte, not at the tag or length.
    if (content != nullptr) *content = writer_.position();
    writer_.close(ber::kObjectIdentifier, end);
    return kOk;
}

std::int32_t CTransStreamEncoder::visit_oid(IPmsValue* value) {
    if (const auto* ours = CPmsOidValue::of(value); ours != nullptr) {
        std::size_t known = 0;
        const std::uint8_t* end = writer_.mark();
        // A previously encoded form is copied as is, skipping the text conversion.
        if (const std::uint8_t* content = ours->encoded(&known); content != nullptr) {
            writer_.put_small_bytes(content, known);
            writer_.close(ber::kObjectIdentifier, end);
            return kOk;
        }
        const std::uint8_t* content = nullptr;
        const char* text = ours->text();
        const std::size_t length = ours->text_length();
        const std::int32_t code = put_oid_text(text, length, &content);
        // The encoding is remembered only when nothing overflowed, so a cut-off encoding is never
        // reused.
        if (code == kOk && !writer_.overflow()) {
            // The remembered span runs from the content start to the mark, which is the content
            // alone.
            ours->remember_encoded(content, static_cast<std::size_t>(end - content),
                                   oid_text::is_ber_canonical(text, length));
        }
        return code;
    }
    std::uint32_t length = 0;
    const auto* text = reinterpret_cast<const char*>(value->get_bytes(&length, nullptr));
    // A foreign OID is encoded from its text; a null text is encoded as an empty one.
    return put_oid_text(text ? text : "", text ? length : 0);
}

std::int32_t CTransStreamEncoder::visit_octets(IPmsValue* value) {
    std::uint32_t length = 0;
    const std::uint8_t* bytes = value->get_bytes(&length, nullptr);
    writer_.put_bytes(bytes, bytes ? length : 0);
    // A null byte pointer is written as empty content with length 0.
    writer_.put_length(bytes ? length : 0);
    writer_.put_byte(static_cast<std::uint8_t>(value->get_type()));
    return kOk;
}

std::int32_t CTransStreamEncoder::visit_integer(IPmsValue* value) {
    writer_.put_integer(ber::kInteger, value->get_int32(nullptr));
    return kOk;
}

std::int32_t CTransStreamEncoder::visit_null(IPmsValue*) {
    writer_.put_byte(0);
    writer_.put_byte(ber::kNull);
    return kOk;
}

std::int32_t CTransStreamEncoder::put_unsigned(IPmsValue* value) {
    writer_.put_unsigned(static_cast<std::uint8_t>(value->get_type()), value->get_uint32(nullptr));
    return kOk;
}

std::int32_t CTransStreamEncoder::visit_counter64(IPmsValue* value) {
    const std::uint32_t high = value->get_high32(nullptr);
    const std::uint32_t low = value->get_low32(nullptr);
    // A value whose high half is zero is encoded like a 32-bit unsigned.
    if (high == 0) {
        writer_.put_unsigned(static_cast<std::uint8_t>(value->get_type()), low);
        return kOk;
    }
    // The high part in its fewest bytes, then all four low bytes.
    const std::uint8_t* end = writer_.mark();
    const std::uint8_t low_bytes[4] = {static_cast<std::uint8_t>(low >> 24), static_cast<std::uint8_t>(low >> 16),
                                       static_cast<std::uint8_t>(low >> 8), static_cast<std::uint8_t>(low)};
    // All four low bytes are always written, even when they are zero, matching the decoder's rule
    // that the last four bytes are the low half.
    writer_.put_bytes(low_bytes, sizeof low_bytes);
    writer_.put_unsigned_content(high);
    writer_.close(static_cast<std::uint8_t>(value->get_type()), end);
    return kOk;
}

std::int32_t CTransStreamEncoder::visit_exception(IPmsValue* value) {
    // An exception value is an empty element: length 0, then its own type as the tag.
    writer_.put_byte(0);
    writer_.put_byte(static_cast<std::uint8_t>(value->get_type()));
    return kOk;
}
