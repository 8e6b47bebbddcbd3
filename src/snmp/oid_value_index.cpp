// A CPmsOidValue as a table index (its arcs, after their count unless
// implied), and the index values read from or added to an OID.
#include "snmp/oid_value.h"

#include "common/result.h"
#include "snmp/index_form.h"
#include "snmp/value_factory.h"
#include "tolvcomm/result_codes.h"

using namespace tolv;

// "1.3.6" takes 4 arcs with its length arc and 3 when implied.
std::uint32_t CPmsOidValue::get_index_length(std::int32_t implied) const {
    return get_count() + (implied == 1 ? 0 : 1);
}

std::int32_t CPmsOidValue::append_index(IPmsOid* oid, std::int32_t implied) const {
    if (oid == nullptr) return kErrBadArgument;
    if (implied != 1) {
        if (const std::int32_t code = oid->append(get_count()); code != kOk) return code;
    }
    return oid->append(static_cast<const IPmsOid*>(this));
}

// A length arc larger than the arcs left gives kErrIndexType. When implied, `count` arcs are read,
// and a negative count reads all that remain. Reading "3.1.3.6.9" without implied gives "1.3.6"
// and leaves `oid` unchanged. Any failure leaves this OID empty.
std::int32_t CPmsOidValue::from_index(const IPmsOid* oid, std::int32_t implied, std::int32_t count) {
    if (oid == nullptr) return kErrBadArgument;
    // Build the result apart from our own text: `oid` may be this object.
    CPmsOidValue result;
    IndexArcs arcs(oid);
    std::uint32_t length = 0;
    std::int32_t code = kOk;
    if (implied != 1) {
        code = arcs.read(&length);
        if (code == kOk && length > arcs.remaining()) code = kErrIndexType;
    } else {
        length = count < 0 ? arcs.remaining() : static_cast<std::uint32_t>(count);
    }
    for (std::uint32_t i = 0; code == kOk && i < length; ++i) {
        std::uint32_t arc = 0;
        code = arcs.read(&arc);
        if (code == kOk) code = result.append(arc);
    }
    clear();
    if (code != kOk) return code;
    code = replace_text(result.text_, result.length_);
    if (code == kOk) count_ = static_cast<std::int32_t>(length);
    return code;
}

// A value of `type` is created, parsed from the text, and writes its own index form onto this OID;
// it is released whether or not that succeeds.
std::int32_t CPmsOidValue::append_index(const char* text, std::int32_t type, std::int32_t implied) {
    if (text == nullptr) return kErrBadArgument;
    std::int32_t code = kOk;
    IPmsValue* value = pms_create_value(type, &code);
    if (value == nullptr) return code;
    code = value->set_text(text);
    if (code == kOk) code = value->append_index(this, implied);
    value->release();
    return code;
}

std::int32_t CPmsOidValue::append_index(const IPmsValue* value, std::int32_t implied) {
    if (value == nullptr) return kErrBadArgument;
    return value->append_index(this, implied);
}

IPmsValue* CPmsOidValue::pop_index(std::int32_t type, std::int32_t* result, std::int32_t implied,
                                   std::int32_t count) {
    IPmsValue* value = pms_create_value(type, result);
    if (value == nullptr) return nullptr;
    if (const std::int32_t code = pop_index(value, implied, count); code != kOk) {
        value->release();
        return fail<IPmsValue>(result, code);
    }
    return value;
}

// The arcs consumed are `count` for an implied read with an explicit count, and the value's index
// length otherwise. Popping an OID from "3.1.3.6.9" erases 4 arcs and leaves "9". A count of 0 is
// skipped, since erase rejects an empty OID.
std::int32_t CPmsOidValue::pop_index(IPmsValue* value, std::int32_t implied, std::int32_t count) {
    if (value == nullptr) return kErrBadArgument;
    if (const std::int32_t code = value->from_index(this, implied, count); code != kOk) return code;
    const std::uint32_t used =
        implied == 1 && count != -1 ? static_cast<std::uint32_t>(count) : value->get_index_length(implied);
    if (used != 0) erase(0, used);
    return kOk;
}

IPmsValue* CPmsOidValue::peek_index(std::int32_t type, std::int32_t* result, std::int32_t implied) const {
    IPmsValue* value = pms_create_value(type, result);
    if (value == nullptr) return nullptr;
    if (const std::int32_t code = peek_index(value, implied); code != kOk) {
        value->release();
        return fail<IPmsValue>(result, code);
    }
    return value;
}

// Reads with count -1 and leaves this OID unchanged.
std::int32_t CPmsOidValue::peek_index(IPmsValue* value, std::int32_t implied) const {
    if (value == nullptr) return kErrBadArgument;
    return value->from_index(this, implied, -1);
}

std::int32_t CPmsOidValue::set_index(const IPmsValue* value, std::int32_t implied) {
    if (value == nullptr) return kErrBadArgument;
    return value->to_index(this, implied);
}
