// Arbitrary bytes through the decoder, peek_header and the SNMPv3 header's
// engine-ID reader (what the SNMPv3 transport reads of every datagram),
// with every translate type; what decodes is encoded again and decoded once
// more, and a second decode fills the PDU of the first (the path a response
// takes).
// The first input byte chooses the translate type; the rest is the message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "snmp/oid_text.h"
#include "snmp/oid_value.h"
#include "snmp/packet.h"
#include "snmp/pdu.h"
#include "snmp/packet_buffer.h"
#include "snmp/translator_registry.h"
#include "snmp/v3_engine_id.h"

namespace {
// The bytes in storage of exactly their size, so that any read past the
// end is caught.
IPmsPacketBuffer* buffer_of(const std::uint8_t* data, std::size_t size) {
    IPmsPacketBuffer* buffer = pms_create_packet_buffer(nullptr);
    auto* storage = static_cast<std::uint8_t*>(std::malloc(size == 0 ? 1 : size));
    if (size != 0) std::memcpy(storage, data, size);
    buffer->attach(storage, static_cast<std::uint32_t>(size), pms_buffer_owner::kRuntime);
    return buffer;
}
int sign(int value) { return (value > 0) - (value < 0); }

// Decoded OIDs make their text late and compare by content where they can:
// every answer must be the one their texts give. Each binding's OID is
// held against the next one's, and against the same OID cloned.
void check_oid_relations(IPmsSnmpPacket* packet) {
    const IPmsPdu* pdu = packet->get_pdu();
    const IPmsVarBindList* bindings = pdu != nullptr ? pdu->get_bindings() : nullptr;
    const std::uint32_t count = bindings != nullptr ? bindings->get_count() : 0;
    for (std::uint32_t i = 0; i < count && i < 16; ++i) {
        const IPmsOid* a = bindings->get(i)->get_oid();
        const IPmsOid* b = bindings->get((i + 1) % count)->get_oid();
        IPmsOid* a_clone = a->clone(nullptr);
        if (a_clone == nullptr) continue;
        // Relations first, before anything has asked for a text.
        const std::int32_t relation = a->compare(b, nullptr);
        const bool equal = a->as_value()->equals(b->as_value());
        const int order = CPmsOidValue::numeric_order(a, b);
        const std::int32_t self_relation = a_clone->compare(a, nullptr);
        std::uint32_t a_length = 0;
        std::uint32_t b_length = 0;
        const auto* a_text = reinterpret_cast<const char*>(a->as_value()->get_bytes(&a_length, nullptr));
        const auto* b_text = reinterpret_cast<const char*>(b->as_value()->get_bytes(&b_length, nullptr));
        if (relation != tolv::oid_text::compare(a_text, a_length, b_text, b_length)) std::abort();
        if (equal != (a_length == b_length && std::memcmp(a_text, b_text, a_length) == 0)) std::abort();
        if (sign(order) != sign(tolv::oid_text::numeric_order(a_text, a_length, b_text, b_length))) std::abort();
        if (self_relation != pms_oid_relation::kEqual) std::abort();
        a_clone->release();
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::int32_t translate_type = static_cast<std::int32_t>(data[0] % 3) - 1;
    CPmsTranslatorRegistry* registry = pms_get_translator_registry();
    IPmsPacketBuffer* buffer = buffer_of(data + 1, size - 1);

    std::int32_t error_status = 0;
    std::int32_t request_id = 0;
    registry->peek_header(buffer, &error_status, &request_id, translate_type);
    std::uint8_t engine_id[32];
    std::size_t engine_id_length = 0;
    tolv::ber::read_v3_engine_id(buffer->data(), buffer->size(), engine_id, sizeof engine_id, &engine_id_length);

    IPmsSnmpPacket* packet = pms_create_packet(nullptr);
    if (registry->decode(buffer, packet, translate_type) == 0) {
        check_oid_relations(packet);
        // Decode the same bytes again into what the first decode filled.
        registry->decode(buffer, packet, translate_type);
        packet->get_target()->set_max_size(65535);
        IPmsPacketBuffer* encoded = pms_create_packet_buffer(nullptr);
        if (registry->encode(packet, encoded, nullptr) == 0) {
            IPmsSnmpPacket* again = pms_create_packet(nullptr);
            if (registry->decode(encoded, again, 0) != 0) std::abort();  // what we write, we read
            again->release();
        }
        encoded->release();
    }
    packet->release();
    buffer->release();
    return 0;
}
