// The built-in "iphlpapi.dll": the adapter tables over getifaddrs. An
// adapter is a network interface; its type follows its link type (loopback
// 24; sit, ipip, ip6tnl, gre and other tunnels 131; everything else 6).
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/ip_helper.h"
#include "platform/module_registry.h"
#include "platform/winsock.h"

namespace tolv::platform {
namespace {
using namespace tolv::iphlp;

// One interface, gathered from all the address entries that getifaddrs reports under its name.
struct Interface {
    std::string name;
    std::uint32_t index = 0;
    std::uint32_t type = kTypeEthernet;
    std::string ipv4;                 // first IPv4 address
    std::vector<std::uint8_t> ipv6;   // first IPv6 address
};

// Used as a case label beside the ARPHRD_ constants, so a libc whose header lacks this type still
// compiles.
constexpr unsigned short kArphrdIp6Gre = 823;  // not in every libc's header

// The loopback flag wins over the link type; interfaces with no link-layer type (ARPHRD_NONE)
// count as tunnels.
std::uint32_t type_of(unsigned short hardware_type, unsigned flags) {
    if ((flags & IFF_LOOPBACK) != 0 || hardware_type == ARPHRD_LOOPBACK) return kTypeSoftwareLoopback;
    switch (hardware_type) {
        case ARPHRD_TUNNEL:
        case ARPHRD_TUNNEL6:
        case ARPHRD_SIT:
        case ARPHRD_IPGRE:
        case kArphrdIp6Gre:
        case ARPHRD_NONE:
            return kTypeTunnel;
        default:
            return kTypeEthernet;
    }
}

// The link type of an interface (ARPHRD_...): a tunnel without a link-layer
// address has no AF_PACKET address to tell it, but the kernel still knows.
int link_type(const char* name) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    // -1 means unknown, and the caller then keeps the default Ethernet type.
    if (fd < 0) return -1;
    ifreq request{};
    // The request is zeroed and at most IFNAMSIZ - 1 bytes are copied, so the name stays
    // terminated.
    std::strncpy(request.ifr_name, name, IFNAMSIZ - 1);
    // For this request the kernel puts the ARPHRD_ link type in the address's family field.
    const int type = ioctl(fd, SIOCGIFHWADDR, &request) == 0 ? request.ifr_hwaddr.sa_family : -1;
    close(fd);
    return type;
}

// The interfaces in the order the kernel lists them.
std::vector<Interface> interfaces() {
    std::vector<Interface> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return out;
    // getifaddrs lists one entry per address, so the same interface recurs; a linear search by
    // name merges them in first-seen order.
    const auto find = [&](const char* name) -> Interface& {
        for (Interface& known : out) {
            if (known.name == name) return known;
        }
        Interface added;
        added.name = name;
        added.index = if_nametoindex(name);
        // Flags are passed as 0 so only the link type decides here; the loopback flag is applied
        // per entry below.
        if (const int type = link_type(name); type >= 0) added.type = type_of(static_cast<unsigned short>(type), 0);
        out.push_back(added);
        // The reference is valid only until the next call to find, which may grow the vector; the
        // loop uses it within one iteration.
        return out.back();
    };
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_name == nullptr) continue;
        Interface& adapter = find(entry->ifa_name);
        if ((entry->ifa_flags & IFF_LOOPBACK) != 0) adapter.type = kTypeSoftwareLoopback;
        const sockaddr* address = entry->ifa_addr;
        if (address == nullptr) continue;
        // Only the first address of each family is kept; later ones are ignored.
        if (address->sa_family == AF_INET && adapter.ipv4.empty()) {
            char text[INET_ADDRSTRLEN] = "";
            inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
            adapter.ipv4 = text;
        } else if (address->sa_family == AF_INET6 && adapter.ipv6.empty()) {
            const auto* bytes = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr.s6_addr;
            adapter.ipv6.assign(bytes, bytes + 16);
        }
    }
    freeifaddrs(list);
    return out;
}

template <class Record>
Record* fill_header(Record* record, const Interface& adapter) {
    // Zeroing first leaves the address fields empty and the name terminated: names longer than 63
    // bytes are cut.
    std::memset(record, 0, sizeof *record);
    record->index = adapter.index;
    record->type = adapter.type;
    std::strncpy(record->name, adapter.name.c_str(), sizeof record->name - 1);
    return record;
}

// Writes the records into the caller's buffer, or says how much it needs.
template <class Record, class Fill>
std::uint32_t hand_out(const std::vector<const Interface*>& adapters, Record* buffer, std::uint32_t* size,
                       Fill fill) {
    // Checks run in this order: no size pointer, then no adapters (even with a null buffer), then
    // too little room.
    if (size == nullptr) return kErrorInvalidParameter;
    if (adapters.empty()) return kErrorNoData;
    // On a 64-bit build both record types take 96 bytes, so three adapters need 288.
    const std::size_t needed = adapters.size() * sizeof(Record);
    if (buffer == nullptr || *size < needed) {
        *size = static_cast<std::uint32_t>(needed);
        return kErrorBufferOverflow;
    }
    for (std::size_t i = 0; i < adapters.size(); ++i) {
        Record* record = fill_header(&buffer[i], *adapters[i]);
        fill(record, *adapters[i]);
        // The links point into the caller's buffer, so the list is valid only as long as that
        // buffer.
        record->next = i + 1 < adapters.size() ? &buffer[i + 1] : nullptr;
    }
    return 0;
}

std::uint32_t get_adapters_info(AdapterInfo* buffer, std::uint32_t* size) {
    // The interfaces are read again on each call, so a fill call after a size probe may find more
    // and answer overflow again with the new size.
    const std::vector<Interface> all = interfaces();
    std::vector<const Interface*> listed;
    for (const Interface& adapter : all) {
        if (adapter.type != kTypeSoftwareLoopback) listed.push_back(&adapter);
    }
    return hand_out(listed, buffer, size, [](AdapterInfo* record, const Interface& adapter) {
        std::strncpy(record->ip_address, adapter.ipv4.empty() ? "0.0.0.0" : adapter.ipv4.c_str(),
                     sizeof record->ip_address - 1);
    });
}

std::uint32_t get_adapters_addresses(std::uint32_t family, std::uint32_t, void*, AdapterAddresses* buffer,
                                     std::uint32_t* size) {
    // The IPv4 family is accepted as the winsock value, not Linux's AF_INET.
    if (family != kFamilyInet6 && family != static_cast<std::uint32_t>(winsock::kAfInet)) {
        return kErrorInvalidParameter;
    }
    const std::vector<Interface> all = interfaces();
    std::vector<const Interface*> listed;
    // Unlike the IPv4 table, loopback adapters are listed here; the flags and reserved arguments
    // are not read.
    for (const Interface& adapter : all) listed.push_back(&adapter);
    return hand_out(listed, buffer, size, [family](AdapterAddresses* record, const Interface& adapter) {
        if (family == kFamilyInet6 && !adapter.ipv6.empty()) {
            std::memcpy(record->first_unicast, adapter.ipv6.data(), 16);
        } else if (family != kFamilyInet6 && !adapter.ipv4.empty()) {
            // The stored text is parsed back into the first four bytes; the other twelve stay zero
            // from fill_header.
            inet_pton(AF_INET, adapter.ipv4.c_str(), record->first_unicast);
        }
    });
}

// The adapter the kernel would send from: a connected datagram socket's
// local address, matched against the interface list.
std::uint32_t get_best_interface_ex(const void* destination, std::uint32_t* index) {
    if (destination == nullptr || index == nullptr) return kErrorInvalidParameter;
    std::uint16_t family = 0;
    // The family is read from the first two bytes, as in the winsock layout; memcpy makes no
    // alignment assumption.
    std::memcpy(&family, destination, sizeof family);
    sockaddr_storage target{};
    socklen_t length = 0;
    if (family == winsock::kAfInet6) {
        winsock::SockAddrIn6 source{};
        std::memcpy(&source, destination, sizeof source);
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&target);
        in6->sin6_family = AF_INET6;
        // The port only has to be set for connect; nothing is sent to it.
        in6->sin6_port = htons(9);
        std::memcpy(&in6->sin6_addr, source.address, 16);
        // Carrying the scope over lets a link-local destination pick the interface it names.
        in6->sin6_scope_id = source.scope_id;
        length = sizeof *in6;
    } else if (family == winsock::kAfInet) {
        winsock::SockAddrIn source{};
        std::memcpy(&source, destination, sizeof source);
        auto* in4 = reinterpret_cast<sockaddr_in*>(&target);
        in4->sin_family = AF_INET;
        in4->sin_port = htons(9);
        std::memcpy(&in4->sin_addr, source.address, 4);
        length = sizeof *in4;
    } else {
        return kErrorInvalidParameter;
    }
    // Connecting a datagram socket sends nothing; it only picks the route.
    const int fd = socket(target.ss_family, SOCK_DGRAM, 0);
    // Every failure to find a route, including a socket error, reports no data.
    if (fd < 0) return kErrorNoData;
    sockaddr_storage local{};
    socklen_t local_length = sizeof local;
    const bool routed = connect(fd, reinterpret_cast<sockaddr*>(&target), length) == 0 &&
                        getsockname(fd, reinterpret_cast<sockaddr*>(&local), &local_length) == 0;
    close(fd);
    if (!routed) return kErrorNoData;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return kErrorNoData;
    std::uint32_t found = 0;
    // Stops at the first interface that owns the socket's local address.
    for (const ifaddrs* entry = list; entry != nullptr && found == 0; entry = entry->ifa_next) {
        const sockaddr* address = entry->ifa_addr;
        if (address == nullptr || address->sa_family != local.ss_family) continue;
        const bool same =
            local.ss_family == AF_INET6
                ? std::memcmp(&reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr,
                              &reinterpret_cast<const sockaddr_in6*>(&local)->sin6_addr, 16) == 0
                : reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr ==
                      reinterpret_cast<const sockaddr_in*>(&local)->sin_addr.s_addr;
        // if_nametoindex answers 0 when it fails, which leaves found at 0 and lets the search go
        // on.
        if (same) found = if_nametoindex(entry->ifa_name);
    }
    freeifaddrs(list);
    if (found == 0) return kErrorNoData;
    *index = found;
    return 0;
}

// The table ends with a null pair.
const Export kIpHelperExports[] = {
    {"GetBestInterfaceEx", as_export(&get_best_interface_ex)},
    {"GetAdaptersInfo", as_export(&get_adapters_info)},
    {"GetAdaptersAddresses", as_export(&get_adapters_addresses)},
    {nullptr, nullptr},
};

// Only the library that links this file offers the module.
const bool kRegistered = (add_builtin_module("iphlpapi.dll", kIpHelperExports), true);
}  // namespace
}  // namespace tolv::platform
