/*
 * Parses an ADDRESS/PREFIX text into the range's bytes, family and prefix length, and tests
 * addresses against it. Each malformed text is refused with a ToolError that quotes the text
 * escaped. An IPv4-mapped IPv6 range with a prefix of 96 or more is folded into the plain IPv4
 * range. A range with host bits set is refused. The canonical text is kept for display.
 */
#include "serve/fleet/address_range.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>

#include "reading/text_escape.h"
#include "serve/fleet/printer_address.h"
#include "tool_error.h"

namespace tolv::tool {

namespace {
// Never returns, so parse can go straight on after each check that fails.
[[noreturn]] void refuse(const std::string& text, const std::string& why) {
    throw ToolError("bad range \"" + escape_text(text) + "\": " + why);
}

// The address's bytes: 4 for IPv4, 16 for IPv6; 0 when it is neither.
std::size_t address_bytes(const std::string& text, std::array<unsigned char, 16>& bytes) {
    if (text.find('\0') != std::string::npos) return 0;  // inet_pton would stop at it
    if (inet_pton(AF_INET, text.c_str(), bytes.data()) == 1) return 4;
    if (inet_pton(AF_INET6, text.c_str(), bytes.data()) == 1) return 16;
    return 0;
}

// The first `prefix` bits of a and b agree.
bool same_prefix(const unsigned char* a, const unsigned char* b, int prefix) {
    // For prefix 20: the first 2 bytes must be equal, and the third is compared under the mask
    // 0xF0.
    const int whole = prefix / 8, rest = prefix % 8;
    if (!std::equal(a, a + whole, b)) return false;
    if (rest == 0) return true;
    const unsigned mask = 0xFFu << (8 - rest) & 0xFFu;
    return (a[whole] & mask) == (b[whole] & mask);
}
}  // namespace

AddressRange AddressRange::parse(const std::string& text) {
    const std::size_t slash = text.find('/');
    if (slash == std::string::npos) refuse(text, "a range is ADDRESS/PREFIX, as 192.0.2.0/24 or 2001:db8::/48");
    const std::string address = text.substr(0, slash), length = text.substr(slash + 1);
    AddressRange range;
    const std::size_t size = address_bytes(address, range.bytes_);
    if (size == 0) refuse(text, "\"" + escape_text(address) + "\" is not an IPv4 address in dotted-quad form or an IPv6 address");
    range.ipv6_ = size == 16;
    const int most = static_cast<int>(size) * 8;
    // At most three digits keeps stoi in range; "024" passes as 24.
    if (length.empty() || length.size() > 3 ||
        !std::all_of(length.begin(), length.end(), [](unsigned char c) { return std::isdigit(c) != 0; }) ||
        std::stoi(length) > most) {
        refuse(text, "the prefix length must be 0 to " + std::to_string(most));
    }
    range.prefix_ = std::stoi(length);
    constexpr unsigned char kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    if (range.ipv6_ && range.prefix_ >= 96 && std::equal(kMapped, kMapped + 12, range.bytes_.begin())) {
        std::copy(range.bytes_.begin() + 12, range.bytes_.end(), range.bytes_.begin());
        std::fill(range.bytes_.begin() + 4, range.bytes_.end(), 0);
        range.ipv6_ = false;
        range.prefix_ -= 96;
    }
    std::array<unsigned char, 16> first{};
    // Copies only the prefix bits; if the result differs from the address, host bits were set.
    for (int bit = 0; bit < range.prefix_; ++bit) {
        first[bit / 8] |= range.bytes_[bit / 8] & (0x80u >> (bit % 8));
    }
    char canonical[INET6_ADDRSTRLEN] = "";
    // For IPv4 inet_ntop reads only the first four bytes of first.
    inet_ntop(range.ipv6_ ? AF_INET6 : AF_INET, first.data(), canonical, sizeof canonical);
    if (first != range.bytes_) {
        refuse(text, "the address has bits set beyond the prefix; the range that holds it is " +
                         std::string(canonical) + "/" + std::to_string(range.prefix_));
    }
    range.text_ = std::string(canonical) + "/" + std::to_string(range.prefix_);
    return range;
}

bool AddressRange::contains(const std::string& address) const {
    std::array<unsigned char, 16> bytes{};
    // A zone suffix is dropped first ("fe80::1%eth0" is read as "fe80::1").
    const std::size_t size = address_bytes(folded_address(address.substr(0, address.find('%'))), bytes);
    // An address whose byte count differs from the range's family is never contained in it.
    if (size != (ipv6_ ? 16u : 4u)) return false;
    return same_prefix(bytes.data(), bytes_.data(), prefix_);
}

}  // namespace tolv::tool
