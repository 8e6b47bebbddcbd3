/*
 * Maps OID texts to small integer codes. last_arc_in accepts only an exact prefix, a dot, and a
 * final arc of one to three digits with no leading zero, then checks that arc against fixed
 * ranges. For example, "1.3.6.1.2.1.25.2.1.4" gives 4, while ".04", ".9" or a longer tail gives 0.
 * Because every range starts at 1 or higher, 0 can only mean no match.
 */
#include "plugin/code_rules.h"

#include <cstdlib>
#include <cstring>

namespace tolv::plugin {

namespace {
struct ArcRange {
    std::int32_t first;
    std::int32_t last;
};

// The last arc when `oid` is `prefix` "." n with n (written without
// leading zeros or sign) in one of the ranges; else 0.
template <std::size_t N>
std::int32_t last_arc_in(const char* oid, const char* prefix, const ArcRange (&ranges)[N]) {
    if (oid == nullptr) return 0;
    const std::size_t length = std::strlen(prefix);
    if (std::strncmp(oid, prefix, length) != 0 || oid[length] != '.') return 0;
    const char* arc = oid + length + 1;
    // The three-digit limit keeps strtol's result within int32 before the range check.
    if (*arc < '1' || *arc > '9' || std::strlen(arc) > 3) return 0;
    for (const char* digit = arc; *digit != '\0'; ++digit) {
        if (*digit < '0' || *digit > '9') return 0;
    }
    const auto n = static_cast<std::int32_t>(std::strtol(arc, nullptr, 10));
    for (const ArcRange& range : ranges) {
        if (n >= range.first && n <= range.last) return n;
    }
    return 0;
}
}  // namespace

std::int32_t storage_type_code(const char* oid) {
    static constexpr ArcRange kTypes[] = {{1, 8}};
    return last_arc_in(oid, "1.3.6.1.2.1.25.2.1", kTypes);
}

std::int32_t device_type_code(const char* oid) {
    static constexpr ArcRange kStandard[] = {{1, 6}, {10, 21}};
    static constexpr ArcRange kVendor[] = {{101, 109}, {151, 154}, {201, 207}};
    // Standard types are tried first; the vendor prefix is tried only when that gives 0.
    if (const std::int32_t code = last_arc_in(oid, "1.3.6.1.2.1.25.3.1", kStandard); code != 0) return code;
    return last_arc_in(oid, "1.3.6.1.4.1.46712.8.52.2", kVendor);
}

std::int32_t job_state_code(const char* oid) {
    static constexpr ArcRange kStates[] = {{1, 12}};
    return last_arc_in(oid, "1.3.6.1.4.1.46712.8.58.2", kStates);
}

}  // namespace tolv::plugin
