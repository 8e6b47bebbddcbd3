#include "serve/fleet/printer_address.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>

#include "reading/text_escape.h"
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

// ::ffff:a.b.c.d: a datagram to it goes to a.b.c.d over IPv4.
bool is_ipv4_mapped(const unsigned char* bytes) {
    constexpr unsigned char kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    return std::equal(kMapped, kMapped + 12, bytes);
}

std::string ipv4_text(const unsigned char* bytes) {
    char text[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, bytes, text, sizeof text);
    return text;
}

[[noreturn]] void refuse(const std::string& text) {
    throw ToolError("bad address \"" + escape_text(text) +
                    "\": a printer's address is an IPv4 address in dotted-quad form (192.0.2.10) or an IPv6 "
                    "address (2001:db8::20, fe80::1%eth0)");
}
}  // namespace

std::string canonical_address(const std::string& text) {
    // The C functions below stop at a NUL: "127.0.0.9\0junk" would pass
    // as 127.0.0.9.
    if (text.find('\0') != std::string::npos) refuse(text);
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
    if (is_ipv4_mapped(bytes)) {
        if (percent != std::string::npos) refuse(text);  // an IPv4 address has no zone
        return ipv4_text(bytes + 12);
    }
    inet_ntop(AF_INET6, bytes, canonical, sizeof canonical);
    return percent == std::string::npos ? canonical : std::string(canonical) + "%" + zone;
}

std::string folded_address(const std::string& text) {
    unsigned char bytes[16];
    if (text.find('\0') != std::string::npos || inet_pton(AF_INET6, text.c_str(), bytes) != 1 ||
        !is_ipv4_mapped(bytes)) {
        return text;
    }
    return ipv4_text(bytes + 12);
}

namespace {
bool ipv4_names_one_host(const unsigned char* bytes) {
    const bool broadcast = std::all_of(bytes, bytes + 4, [](unsigned char b) { return b == 0xFF; });
    return bytes[0] != 0 && (bytes[0] & 0xF0) != 0xE0 && !broadcast;
}
}  // namespace

bool names_one_host(const std::string& address) {
    unsigned char bytes[16];
    if (inet_pton(AF_INET, address.c_str(), bytes) == 1) return ipv4_names_one_host(bytes);
    const std::string without_zone = address.substr(0, address.find('%'));
    if (inet_pton(AF_INET6, without_zone.c_str(), bytes) != 1) return false;
    // ::ffff:a.b.c.d is sent as IPv4 to a.b.c.d: IPv4's rules hold for it.
    if (is_ipv4_mapped(bytes)) return ipv4_names_one_host(bytes + 12);
    const bool unspecified = std::all_of(bytes, bytes + 16, [](unsigned char b) { return b == 0; });
    return !unspecified && bytes[0] != 0xFF;
}

std::string printer_address(const std::string& text) {
    std::string address = canonical_address(text);
    if (!names_one_host(address)) {
        throw ToolError("bad address \"" + address +
                        "\": not the address of one printer (a broadcast, multicast or unspecified address)");
    }
    return address;
}

}  // namespace tolv::tool
