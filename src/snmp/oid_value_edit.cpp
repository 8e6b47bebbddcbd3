// Changing the arcs of a CPmsOidValue: appending, removing a prefix,
// splitting the front off, popping and erasing arcs.
#include "snmp/oid_value.h"

#include <cstring>

#include "common/allocation.h"
#include "common/byte_string.h"
#include "common/result.h"
#include "snmp/oid_text.h"
#include "tolvcomm/result_codes.h"

using namespace tolv;

// The comparison is textual and accepts only an equal OID or one below the prefix, so the prefix's
// byte length is also its length in our text. Removing "1.3.6" from "1.3.6.1.2" leaves "1.2" with
// the count reduced by 3, and an equal text clears the OID.
std::int32_t CPmsOidValue::remove_prefix_text(const char* text, std::size_t length) {
    form_text();
    const std::int32_t relation = oid_text::compare(text_, length_, text, length);
    if (relation != pms_oid_relation::kEqual && relation != pms_oid_relation::kThisBelow) return kErrBadArgument;
    remove_front_bytes(length, oid_text::count_arcs(text, length));
    return kOk;
}

std::int32_t CPmsOidValue::remove_prefix(const char* text) {
    if (text == nullptr) return kErrBadArgument;
    return remove_prefix_text(text, std::strlen(text));
}

std::int32_t CPmsOidValue::remove_prefix(const IPmsOid* prefix) {
    if (prefix == nullptr) return kErrBadArgument;
    std::size_t length = 0;
    const char* text = text_of(prefix, &length);
    return remove_prefix_text(text, length);
}

// A null or empty text is a successful no-op.
std::int32_t CPmsOidValue::append(const char* text) {
    if (text == nullptr || *text == '\0') return kOk;
    const std::int32_t code = append_text(text, std::strlen(text));
    if (code == kOk) count_ = kUnknownCount;  // the text is not checked
    return code;
}

// Ten digits hold 4294967295, the largest arc, and no terminator is written. The count is read
// before appending, so "1.3" with count 2 plus 6 becomes "1.3.6" with count 3.
std::int32_t CPmsOidValue::append(std::uint32_t arc) {
    char digits[10];
    const std::size_t length = oid_text::format_arc(arc, digits);
    const std::uint32_t before = get_count();
    const std::int32_t code = append_text(digits, length);
    if (code == kOk) count_ = static_cast<std::int32_t>(before + 1);
    return code;
}

// Both counts are read before the text grows, so appending an OID to itself still gives twice the
// count. append_text handles text that points into our own buffer.
std::int32_t CPmsOidValue::append(const IPmsOid* other) {
    if (other == nullptr) return kErrBadArgument;
    std::size_t length = 0;
    const char* text = text_of(other, &length);
    if (length == 0) return kOk;
    const std::uint32_t arcs = other->as_value()->get_count();
    const std::uint32_t before = get_count();
    const std::int32_t code = append_text(text, length);
    if (code == kOk) count_ = static_cast<std::int32_t>(before + arcs);
    return code;
}

// A failed split releases the new OID and leaves this one unchanged.
IPmsOid* CPmsOidValue::split_front(std::uint32_t count, std::int32_t* result) {
    auto* front = create<CPmsOidValue>();
    if (front == nullptr) return fail<IPmsOid>(result, kErrNoMemory);
    if (const std::int32_t code = split_front(front, count); code != kOk) {
        front->release();
        return fail<IPmsOid>(result, code);
    }
    set_result(result, kOk);
    return front;
}

std::int32_t CPmsOidValue::split_front(IPmsOid* out, std::uint32_t count) {
    if (out == nullptr) return kErrBadArgument;
    const std::uint32_t arcs = count < get_count() ? count : get_count();
    form_text();
    const std::size_t length = oid_text::prefix_length(text_, length_, arcs);
    if (const std::int32_t code = out->as_value()->set_bytes(text_, static_cast<std::uint32_t>(length));
        code != kOk) {
        return code;
    }
    remove_front_bytes(length, arcs);
    return kOk;
}

// The arc is erased only when it was read; an empty OID gives kErrEmpty and 0xFFFFFFFF.
std::uint32_t CPmsOidValue::pop_arc(std::int32_t* result) {
    std::int32_t code = kOk;
    const std::uint32_t arc = get_element(0, &code);
    set_result(result, code);
    if (code == kOk) erase(0, 1);
    return arc;
}

IPmcByteString* CPmsOidValue::split_front_text(std::uint32_t count, std::int32_t* result) {
    IPmcByteString* text = pmc_create_byte_string(result);
    if (text == nullptr) return nullptr;
    if (const std::int32_t code = split_front_text(text, count); code != kOk) {
        text->release();
        return fail<IPmcByteString>(result, code);
    }
    return text;
}

// Same steps as split_front, but the front goes to a byte string.
std::int32_t CPmsOidValue::split_front_text(IPmcByteString* out, std::uint32_t count) {
    if (out == nullptr) return kErrBadArgument;
    const std::uint32_t arcs = count < get_count() ? count : get_count();
    form_text();
    const std::size_t length = oid_text::prefix_length(text_, length_, arcs);
    if (const std::int32_t code = out->set(text_, static_cast<std::uint32_t>(length)); code != kOk) return code;
    remove_front_bytes(length, arcs);
    return kOk;
}

// `start` must name an existing arc, so erasing from an empty OID fails. A count of 0xFFFFFFFF, or
// any count reaching past the last arc, erases to the end; since start < arcs, arcs - start cannot
// wrap.
std::int32_t CPmsOidValue::erase(std::uint32_t start, std::uint32_t count) {
    const std::uint32_t arcs = get_count();
    if (start >= arcs) return kErrBadArgument;
    if (count == 0) return kOk;
    form_text();
    const bool to_end = count == 0xFFFFFFFFu || count >= arcs - start;
    if (start == 0) {
        if (to_end) {
            clear();
        } else {
            remove_front_bytes(oid_text::prefix_length(text_, length_, count), count);
        }
        return kOk;
    }
    // Erasing from the front is handled above by remove_front_bytes, which drops the content
    // itself; here the content is dropped explicitly.
    encoded_length_ = 0;
    const std::size_t begin = oid_text::prefix_length(text_, length_, start);  // the dot before arc `start`
    const std::size_t end = to_end ? length_ : oid_text::prefix_length(text_, length_, start + count);
    // In "1.3.6.1.4" with start 2 and count 2, begin is 3 and end is 7, so ".4" and its terminator
    // move to offset 3. This gives "1.3.4" with length 5 and count 3.
    std::memmove(text_ + begin, text_ + end, length_ - end + 1);
    length_ -= end - begin;
    count_ = static_cast<std::int32_t>(arcs - (to_end ? arcs - start : count));
    return kOk;
}
