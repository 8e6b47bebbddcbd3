/*
 * Parses the address texts that are read without the platform's help: IPX network:node hex text,
 * IPv4 dotted quads in a canonical and a lenient form, and IPv6 multicast groups. For an IPv6
 * group, a "::" is first expanded into zero groups, then eight hex groups are read. The parsing is
 * done by hand or with sscanf, with no socket calls.
 */
#include "transport/address_text.h"

#include <cstdio>
#include <cstring>

#include "tolvcomm/result_codes.h"

namespace tolv::address_text {
namespace {
// 8 hex digits, a colon, then 12 hex digits.
constexpr std::size_t kIpxTextLength = 21;
constexpr std::size_t kMaxGroupText = 43;

// Returns how many of the ten fields were read. Each %2x takes at most two hex digits, so
// "0000000a:0123456789ab" gives 00 00 00 0a and 01 23 45 67 89 ab.
int scan_ipx(const char* text, unsigned fields[10]) {
    return std::sscanf(text, "%2x%2x%2x%2x:%2x%2x%2x%2x%2x%2x", &fields[0], &fields[1], &fields[2], &fields[3],
                       &fields[4], &fields[5], &fields[6], &fields[7], &fields[8], &fields[9]);
}
}  // namespace

bool is_ipx(const char* text) {
    // The length test is needed because sscanf ignores anything after the tenth field.
    if (text == nullptr || std::strlen(text) != kIpxTextLength) return false;
    unsigned fields[10];
    return scan_ipx(text, fields) == 10;
}

void read_ipx(const char* text, std::uint8_t out[10]) {
    unsigned fields[10] = {};
    if (text != nullptr) scan_ipx(text, fields);
    // Fields start at 0, so a text that reads only in part yields its leading bytes followed by
    // zeros.
    for (int i = 0; i < 10; ++i) out[i] = static_cast<std::uint8_t>(fields[i]);
}

namespace {
// The common form: four groups of 1 to 3 digits, dots between, nothing after.
bool read_plain_quad(const char* text, std::uint8_t out[4]) {
    const char* p = text;
    for (int i = 0; i < 4; ++i) {
        unsigned value = 0;
        int digits = 0;
        while (*p >= '0' && *p <= '9' && digits < 4) value = value * 10 + static_cast<unsigned>(*p++ - '0'), ++digits;
        // The digit loop stops after a fourth digit, so a group that long fails here instead of
        // building up a large value.
        if (digits == 0 || digits > 3 || value >= 256) return false;
        out[i] = static_cast<std::uint8_t>(value);
        if (i < 3 && *p++ != '.') return false;
    }
    return *p == '\0';
}
}  // namespace

bool read_canonical_ipv4(const char* text, std::uint8_t out[4]) {
    if (text == nullptr || !read_plain_quad(text, out)) return false;
    // A leading zero makes the numeric conversion read octal: not ours to guess.
    for (const char* p = text; *p != '\0'; ++p) {
        const bool starts_group = p == text || p[-1] == '.';
        if (starts_group && p[0] == '0' && p[1] >= '0' && p[1] <= '9') return false;
    }
    return true;
}

bool read_strict_ipv4(const char* text, std::uint8_t out[4]) {
    if (text == nullptr) return false;
    if (read_plain_quad(text, out)) return true;
    // Anything else the pattern accepts (blanks, signs, long zero runs).
    unsigned n[4];
    char trailing = 0;
    if (std::sscanf(text, "%u.%u.%u.%u%c", &n[0], &n[1], &n[2], &n[3], &trailing) != 4) return false;
    for (int i = 0; i < 4; ++i) {
        if (n[i] >= 256) return false;
        out[i] = static_cast<std::uint8_t>(n[i]);
    }
    return true;
}

std::int32_t read_ipv6_group(const char* text, std::uint8_t out[16]) {
    if (text == nullptr) return kErrBadArgument;
    char expanded[kMaxGroupText + 1];
    const char* gap = std::strstr(text, "::");
    if (gap == nullptr) {
        // Without "::" a longer text is cut to its first 43 characters.
        std::snprintf(expanded, sizeof expanded, "%.43s", text);
    } else {
        // "::" stands for as many zero groups as make eight in all.
        const std::size_t head_length = static_cast<std::size_t>(gap - text);
        const char* tail = gap + 2;
        int groups = 0;
        // For "ff02::1", the head "ff02" has no colons but counts as one group and the tail "1" as
        // another, so groups is 2 and missing is 6.
        for (const char* p = text; p < gap; ++p) groups += *p == ':';
        if (head_length != 0) ++groups;
        for (const char* p = tail; *p != '\0'; ++p) groups += *p == ':';
        if (*tail != '\0') ++groups;
        const int missing = 8 - groups;
        // A "::" must stand for at least one group, so a text that already has eight groups around
        // it is refused.
        if (missing < 1) return kErrBadArgument;
        char middle[2 * 8 + 1] = {};
        std::size_t m = 0;
        for (int i = 0; i < missing; ++i) {
            // For "ff02::1" this builds ":0:0:0:0:0:0" plus a closing colon, giving
            // "ff02:0:0:0:0:0:0:1"; "::" alone becomes "0:0:0:0:0:0:0:0".
            if (i > 0 || head_length != 0) middle[m++] = ':';
            middle[m++] = '0';
        }
        if (*tail != '\0') middle[m++] = ':';
        const int length = std::snprintf(expanded, sizeof expanded, "%.*s%s%s", static_cast<int>(head_length),
                                          text, middle, tail);
        if (length < 0 || static_cast<std::size_t>(length) > kMaxGroupText) return kErrBadArgument;
    }
    unsigned g[8];
    if (std::sscanf(expanded, "%x:%x:%x:%x:%x:%x:%x:%x", &g[0], &g[1], &g[2], &g[3], &g[4], &g[5], &g[6], &g[7]) !=
        8) {
        return kErrBadArgument;
    }
    for (int i = 0; i < 8; ++i) {
        // Each group is stored high byte first: ff02 gives 0xff, then 0x02.
        out[2 * i] = static_cast<std::uint8_t>(g[i] >> 8);
        out[2 * i + 1] = static_cast<std::uint8_t>(g[i]);
    }
    return kOk;
}

}  // namespace tolv::address_text
