// A range of printer addresses in CIDR form, as the fleet file names them:
// "192.0.2.0/24", "2001:db8:5::/48". The address part is the first address
// of the range, so "192.0.2.10/24" (a printer's address with a mask, most
// likely a slip) is refused rather than read as 192.0.2.0/24. A range of
// IPv4-mapped addresses is the IPv4 range ("::ffff:192.0.2.0/120" is
// 192.0.2.0/24), as the addresses in it are IPv4 printers.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tolv::tool {

class AddressRange {
public:
    // Throws ToolError ("bad range ...") for any other text.
    static AddressRange parse(const std::string& text);

    // The address (canonical text, printer_address.h; an IPv6 zone is
    // ignored) lies in the range.
    bool contains(const std::string& address) const;
    int prefix_length() const { return prefix_; }
    const std::string& text() const { return text_; }  // canonical: "2001:db8:5::/48"

private:
    bool ipv6_ = false;
    std::array<unsigned char, 16> bytes_{};  // the first 4 for IPv4
    int prefix_ = 0;
    std::string text_;
};

}  // namespace tolv::tool
