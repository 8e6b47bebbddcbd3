/*
 * Helpers over dotted OID text given as pointer and length, with no terminator needed: counting,
 * validating and splitting arcs, reading and writing single arcs, and two orderings. compare
 * orders by characters and tells when one OID lies below another. numeric_order orders arc by arc
 * by value, for text whose arcs have no leading zeros. read_arc and ArcCursor read arcs as strtoul
 * would, saturating at UINT32_MAX.
 */
#include "snmp/oid_text.h"

#include <cstring>

#include "tolvcomm/value.h"

namespace tolv::oid_text {

std::uint32_t count_arcs(const char* text, std::size_t length) {
    // Counts dots without checking the text: "1.3.6" gives 3, "1..3" also 3, and an empty text 0.
    if (length == 0) return 0;
    std::uint32_t dots = 0;
    for (std::size_t i = 0; i < length; ++i) dots += text[i] == '.';
    return dots + 1;
}

bool is_valid(const char* text, std::size_t length) {
    // An empty text passes here; is_ber_canonical still rejects it through its arc count.
    if (length == 0) return true;
    std::size_t arc_start = 0;
    for (std::size_t i = 0; i <= length; ++i) {
        if (i == length || text[i] == '.') {
            const std::size_t arc_length = i - arc_start;
            if (arc_length == 0) return false;                        // leading, trailing or double dot
            // A zero arc is allowed only as the single digit 0, so "1.06" fails.
            if (text[arc_start] == '0' && arc_length > 1) return false;  // 06
            arc_start = i + 1;
        } else if (text[i] < '0' || text[i] > '9') {
            return false;
        }
    }
    return true;
}

bool is_ber_canonical(const char* text, std::size_t length) {
    if (!is_valid(text, length)) return false;
    std::uint32_t index = 0;
    std::uint32_t first = 0;
    std::size_t arc_start = 0;
    for (std::size_t i = 0; i <= length; ++i) {
        if (i < length && text[i] != '.') continue;
        const std::size_t arc_length = i - arc_start;
        // Since is_valid already ruled out leading zeros, a ten-digit arc exceeds 32 bits exactly
        // when it compares above 4294967295 as text. Anything longer always does.
        if (arc_length > 10 || (arc_length == 10 && std::memcmp(text + arc_start, "4294967295", 10) > 0)) return false;
        const std::uint32_t arc = read_arc(text + arc_start, arc_length);
        if (index == 0 && arc > 2) return false;
        if (index == 0) first = arc;
        // The first two arcs share one sub-identifier (first*40+second), so under roots 0 and 1
        // the second arc must stay below 40. Under root 2 it may be any value.
        if (index == 1 && first < 2 && arc >= 40) return false;
        ++index;
        arc_start = i + 1;
    }
    // At least two arcs are needed, so "1" or an empty text fails.
    return index >= 2;
}

std::int32_t compare(const char* self, std::size_t self_length, const char* other, std::size_t other_length) {
    const std::size_t shorter = self_length < other_length ? self_length : other_length;
    for (std::size_t i = 0; i < shorter; ++i) {
        const auto mine = static_cast<signed char>(self[i]);
        const auto theirs = static_cast<signed char>(other[i]);
        // Characters are compared, not arc values: "1.10" comes before "1.9" because '1' < '9'.
        if (mine != theirs) return mine < theirs ? pms_oid_relation::kBefore : pms_oid_relation::kAfter;
    }
    if (self_length == other_length) return pms_oid_relation::kEqual;
    if (self_length < other_length) {
        // A prefix followed by a dot is an ancestor: "1.3" against "1.3.6" gives kOtherBelow, but
        // against "1.30" gives kBefore.
        return other[self_length] == '.' ? pms_oid_relation::kOtherBelow : pms_oid_relation::kBefore;
    }
    return self[other_length] == '.' ? pms_oid_relation::kThisBelow : pms_oid_relation::kAfter;
}

std::size_t prefix_length(const char* text, std::size_t length, std::uint32_t arcs) {
    if (arcs == 0) return 0;
    std::uint32_t seen = 0;
    for (std::size_t i = 0; i < length; ++i) {
        if (text[i] == '.' && ++seen == arcs) return i;
    }
    return length;
}

std::size_t format_arc(std::uint32_t arc, char* out) {
    if (arc < 10) {
        out[0] = static_cast<char>('0' + arc);
        return 1;
    }
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    std::size_t digits = 2;
    // Counts digits up to the ten of UINT32_MAX; the 64-bit limit keeps limit*10 from wrapping.
    for (std::uint64_t limit = 100; arc >= limit && digits < 10; limit *= 10) ++digits;
    char* p = out + digits;
    // Writes two digits at a time from the end: 12345 gives 5 digits, written as "45", then "23",
    // then "1". No terminator is written, so the caller relies on the returned count.
    while (arc >= 100) {
        const std::uint32_t pair = (arc % 100) * 2;
        arc /= 100;
        *--p = kPairs[pair + 1];
        *--p = kPairs[pair];
    }
    if (arc >= 10) {
        *--p = kPairs[arc * 2 + 1];
        *--p = kPairs[arc * 2];
    } else {
        *--p = static_cast<char>('0' + arc);
    }
    return digits;
}

std::uint32_t read_arc(const char* text, std::size_t length) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') break;  // like strtoul: the number ends at the first non-digit
        value = value * 10 + static_cast<unsigned>(c - '0');
        // Saturates instead of wrapping: "4294967296" reads as 4294967295.
        if (value > UINT32_MAX) return UINT32_MAX;
    }
    return static_cast<std::uint32_t>(value);
}

bool ArcCursor::next(std::uint32_t* arc) {
    if (position_ >= end_) return false;
    const char* dot = static_cast<const char*>(std::memchr(position_, '.', static_cast<std::size_t>(end_ - position_)));
    // A trailing dot ends the text, so "1.3." yields 1 and 3 and no empty third arc. An empty arc
    // in between reads as 0.
    const char* arc_end = dot ? dot : end_;
    *arc = read_arc(position_, static_cast<std::size_t>(arc_end - position_));
    position_ = dot ? dot + 1 : end_;
    return true;
}

int numeric_order(const char* a, std::size_t a_length, const char* b, std::size_t b_length) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a_length && j < b_length) {
        std::size_t a_end = i;
        std::size_t b_end = j;
        while (a_end < a_length && a[a_end] != '.') ++a_end;
        while (b_end < b_length && b[b_end] != '.') ++b_end;
        const std::size_t a_digits = a_end - i;
        const std::size_t b_digits = b_end - j;
        // With no leading zeros, fewer digits means a smaller arc, and equal lengths compare by
        // memcmp: "1.9" comes before "1.10". The result is memcmp's sign, not always -1 or 1.
        if (a_digits != b_digits) return a_digits < b_digits ? -1 : 1;
        if (const int order = std::memcmp(a + i, b + j, a_digits); order != 0) return order;
        i = a_end + 1;
        j = b_end + 1;
    }
    // When one text runs out first, that shorter text, an ancestor, comes first; equal texts give
    // 0.
    return (i < a_length) - (j < b_length);
}

}  // namespace tolv::oid_text
