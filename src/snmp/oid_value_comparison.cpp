// How CPmsOidValue compares: equality, the subtree relations and the
// numeric order, from the canonical BER contents where both OIDs have one,
// else from their texts.
#include "snmp/oid_value.h"

#include <algorithm>
#include <cstring>

#include "common/result.h"
#include "snmp/oid_text.h"
#include "tolvcomm/result_codes.h"

using namespace tolv;

std::int32_t CPmsOidValue::relation_by_content(const IPmsOid* other) const {
    const CPmsOidValue* theirs = other != nullptr ? of(other->as_value()) : nullptr;
    if (theirs == nullptr || encoded_length_ == 0 || theirs->encoded_length_ == 0 || !encoded_canonical_ ||
        !theirs->encoded_canonical_) {
        return -1;
    }
    // Sub-identifiers end where their byte lacks the high bit: a content
    // that is a byte prefix of the other is an arc prefix of it.
    const std::size_t mine = encoded_length_;
    const std::size_t their = theirs->encoded_length_;
    if (std::memcmp(encoded_, theirs->encoded_, mine < their ? mine : their) != 0) return -1;
    if (mine == their) return pms_oid_relation::kEqual;
    return mine < their ? pms_oid_relation::kOtherBelow : pms_oid_relation::kThisBelow;
}

void CPmsOidValue::learn_content() {
    form_text();
    if (encoded_length_ != 0 || !oid_text::is_ber_canonical(text_, length_)) return;
    std::uint8_t content[kMaxEncoded];
    std::size_t used = 0;
    // Base 128, most significant group first, the high bit on all but the last.
    const auto put = [&](std::uint64_t value) {
        std::uint8_t groups[10];
        std::size_t count = 0;
        do {
            groups[count++] = static_cast<std::uint8_t>(value & 0x7F);
            value >>= 7;
        } while (value != 0);
        if (used + count > kMaxEncoded) return false;
        while (count-- > 0) content[used++] = static_cast<std::uint8_t>(groups[count] | (count != 0 ? 0x80 : 0));
        return true;
    };
    oid_text::ArcCursor cursor(text_, length_);
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    cursor.next(&first);
    cursor.next(&second);
    if (!put(std::uint64_t{first} * 40 + second)) return;
    for (std::uint32_t arc = 0; cursor.next(&arc);) {
        if (!put(arc)) return;
    }
    remember_encoded(content, used, true);
}

namespace {
// The numeric order of two OIDs from their shortest-form BER contents: at the
// first byte that differs, the sub-identifier with more bytes left is the
// larger arc; with as many left, the byte decides. A content that is a byte
// prefix of the other ends with a whole sub-identifier: its OID sorts first.
int content_order(const std::uint8_t* a, std::size_t a_length, const std::uint8_t* b, std::size_t b_length) {
    const std::size_t common = std::min(a_length, b_length);
    std::size_t at = 0;
    while (at < common && a[at] == b[at]) ++at;
    if (at == common) return static_cast<int>(a_length) - static_cast<int>(b_length);
    std::size_t a_end = at;
    std::size_t b_end = at;
    while (a_end < a_length && (a[a_end] & 0x80) != 0) ++a_end;
    while (b_end < b_length && (b[b_end] & 0x80) != 0) ++b_end;
    if (a_end != b_end) return a_end < b_end ? -1 : 1;
    return a[at] < b[at] ? -1 : 1;
}
}  // namespace

int CPmsOidValue::numeric_order(const IPmsOid* a, const IPmsOid* b) {
    const CPmsOidValue* left = of(a->as_value());
    const CPmsOidValue* right = of(b->as_value());
    if (left != nullptr && right != nullptr && left->encoded_length_ != 0 && right->encoded_length_ != 0 &&
        left->encoded_canonical_ && right->encoded_canonical_) {
        return content_order(left->encoded_, left->encoded_length_, right->encoded_, right->encoded_length_);
    }
    std::uint32_t left_length = 0;
    std::uint32_t right_length = 0;
    const auto* left_text = reinterpret_cast<const char*>(a->as_value()->get_bytes(&left_length, nullptr));
    const auto* right_text = reinterpret_cast<const char*>(b->as_value()->get_bytes(&right_length, nullptr));
    return oid_text::numeric_order(left_text ? left_text : "", left_text ? left_length : 0, right_text ? right_text : "",
                                   right_text ? right_length : 0);
}

bool CPmsOidValue::equals(const IPmsValue* other) const {
    if (other == nullptr || other->get_type() != tag_) return false;
    if (const CPmsOidValue* theirs = of(other); theirs != nullptr) {
        const std::int32_t relation = relation_by_content(theirs);
        if (relation != -1) return relation == pms_oid_relation::kEqual;
    }
    form_text();
    std::uint32_t length = 0;
    const std::uint8_t* text = other->get_bytes(&length, nullptr);
    return length == length_ && (length == 0 || std::memcmp(text, text_, length) == 0);
}

std::int32_t CPmsOidValue::compare(const char* text, std::int32_t* result) const {
    if (text == nullptr) {
        set_result(result, kErrBadArgument);
        return -1;
    }
    set_result(result, kOk);
    form_text();
    return oid_text::compare(text_, length_, text, std::strlen(text));
}

std::int32_t CPmsOidValue::compare(const IPmsOid* other, std::int32_t* result) const {
    if (other == nullptr) {
        set_result(result, kErrBadArgument);
        return -1;
    }
    set_result(result, kOk);
    if (const std::int32_t relation = relation_by_content(other); relation != -1) return relation;
    std::size_t length = 0;
    const char* text = text_of(other, &length);
    form_text();
    return oid_text::compare(text_, length_, text, length);
}
