// CTransStreamDecoder: reads one SNMPv1/v2c message into a packet's target
// and PDU, checking every tag and length.
#pragma once

#include "common/allocation.h"
#include "snmp/ber_reader.h"
#include "snmp/translator.h"
#include "tolvcomm/result_codes.h"
#include "tolvcomm/value.h"

// Only a pointer to the class is needed here: read_own_oid and decode_own_oid take one.
class CPmsOidValue;

// Acts both as the translator that targets and PDUs dispatch to and as the visitor that values
// dispatch to, all reading through the one reader_.
class CTransStreamDecoder final : public IPmsTranslator, public IPmsValueVisitor, public tolv::PooledObject {
public:
    std::int32_t header(IPmsCommunity* target) override;
    // USM (v3) headers cannot be decoded, so a USM target always ends decoding with
    // kErrNotSupported.
    std::int32_t v3_header(IPmsUsm*) override { return tolv::kErrNotSupported; }
    // The decoder is created on the heap and frees itself here.
    void release() override { delete this; }
    std::int32_t message(IPmsSnmpPacket* packet) override;
    std::int32_t pdu(IPmsPdu* pdu) override;
    std::int32_t varbind_list(IPmsVarBindList* list) override;
    std::int32_t varbind(IPmsVarBind* binding) override;
    std::int32_t request_header(IPmsPdu* pdu) override;
    std::int32_t trap_v1_header(IPmsPdu* pdu) override;
    std::int32_t trap_v2_header(IPmsPdu*) override { return tolv::kErrNotSupported; }
    void set_buffer(IPmsPacketBuffer* buffer) override { buffer_ = buffer; }
    void set_translate_type(std::int32_t type) override { translate_type_ = type; }
    void set_header_only(bool header_only) override { header_only_ = header_only; }
    // Decoding writes no bindings, so the count is always 0.
    std::uint32_t encoded_count() const override { return 0; }

    std::int32_t visit_oid(IPmsValue* value) override;
    std::int32_t visit_octets(IPmsValue* value) override;
    std::int32_t visit_integer(IPmsValue* value) override;
    std::int32_t visit_null(IPmsValue* value) override { return read_empty(value); }
    std::int32_t visit_counter32(IPmsValue* value) override { return read_unsigned(value); }
    std::int32_t visit_gauge32(IPmsValue* value) override { return read_unsigned(value); }
    std::int32_t visit_timeticks(IPmsValue* value) override { return read_unsigned(value); }
    std::int32_t visit_counter64(IPmsValue* value) override;
    std::int32_t visit_ip_address(IPmsValue* value) override { return visit_octets(value); }
    std::int32_t visit_ipv6_address(IPmsValue* value) override { return visit_octets(value); }
    // UDP and IPX address values are refused.
    std::int32_t visit_udp_address(IPmsValue*) override { return tolv::kErrNotSupported; }
    std::int32_t visit_ipx_address(IPmsValue*) override { return tolv::kErrNotSupported; }
    std::int32_t visit_exception(IPmsValue* value) override { return read_empty(value); }

private:
    // An INTEGER-shaped element of the tag: sign-extended, low 32 bits kept.
    std::int32_t read_number(std::uint8_t tag, std::uint32_t* out);
    std::int32_t read_unsigned(IPmsValue* value);
    std::int32_t read_empty(IPmsValue* value);
    std::int32_t read_oid(IPmsOid* oid);
    // The same for an OID known to be ours (no interface query).
    std::int32_t read_own_oid(CPmsOidValue* oid);
    std::int32_t decode_own_oid(CPmsOidValue* oid, const std::uint8_t* content, std::size_t length);

    // The buffer that message reads from, starting at its current position. It must be set before
    // message is called.
    IPmsPacketBuffer* buffer_ = nullptr;
    // Set by header and used by pdu to choose the v1 trap layout; -1 until a header has been read.
    std::int32_t version_ = -1;
    // The target model created when a packet has no target of its own.
    std::int32_t translate_type_ = -1;
    bool header_only_ = false;
    // Re-created by each message call over that message's bytes; every other read method continues
    // from where the last one stopped.
    tolv::ber::Reader reader_{nullptr, nullptr};
};
