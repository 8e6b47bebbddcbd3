#include "fleet/printer_address.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>

#include "tool_error.h"

namespace tolv::tool {

namespace {
// An interface name or number as a zone: what a Linux interface name can
// hold (at most 15 characters), nothing that would end or split the text.
bool is_zone(const std::string& zone) {
    return !zone.empty() && zone.size() <= 15 && std::all_of(zone.begin(), zone.end(), [](unsigned char c) {
        return std::isalnum(c) != 0 || c == '_' || c == '-' || c == '.';
    });
}

[[noreturn]] void refuse(const std::string& text) {
    throw ToolError("bad address \"" + text +
                    "\": a printer's address is an IPv4 address in dotted-quad form (192.0.2.10) or an IPv6 "
                    "address (2001:db8::20, fe80::1%eth0)");
}
}  // namespace

std::string canonical_address(const std::string& text) {
    char canonical[INET6_ADDRSTRLEN] = "";
    // inet_pton takes IPv4 as four decimal numbers without leading zeros
    // only, unlike inet_aton and the resolver.
    if (unsigned char bytes[4]; inet_pton(AF_INET, text.c_str(), bytes) == 1) {
        inet_ntop(AF_INET, bytes, canonical, sizeof canonical);
        return canonical;
    }
    const std::size_t percent = text.find('%');
    const std::string address = text.substr(0, percent);
    const std::string zone = percent == std::string::npos ? "" : text.substr(percent + 1);
    unsigned char bytes[16];
    if (inet_pton(AF_INET6, address.c_str(), bytes) != 1) refuse(text);
    if (percent != std::string::npos && !is_zone(zone)) refuse(text);
    inet_ntop(AF_INET6, bytes, canonical, sizeof canonical);
    return percent == std::string::npos ? canonical : std::string(canonical) + "%" + zone;
}

}  // namespace tolv::tool
