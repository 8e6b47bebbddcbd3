// The IP helper contract: the adapter tables of the host as the protocol
// availability check reads them. The built-in "iphlpapi.dll" implements it
// over the Linux interface list; tests can register a scripted one.
//
// Both table functions follow the buffer-size protocol: called with a
// buffer too small (or none), they write the size needed and return
// kErrorBufferOverflow; with enough room they fill the buffer with a linked
// list of adapters and return 0; kErrorNoData when there is no adapter.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tolv::iphlp {

inline constexpr std::uint32_t kErrorBufferOverflow = 111;
inline constexpr std::uint32_t kErrorNoData = 232;
inline constexpr std::uint32_t kErrorInvalidParameter = 87;

// Adapter types: the check leaves out loopback adapters, and tunnels for IPv6.
inline constexpr std::uint32_t kTypeEthernet = 6;
inline constexpr std::uint32_t kTypeSoftwareLoopback = 24;
inline constexpr std::uint32_t kTypeTunnel = 131;

inline constexpr std::uint32_t kFamilyInet6 = 23;
// Skip anycast, multicast and DNS server addresses; include prefixes.
inline constexpr std::uint32_t kAddressesFlags = 0x1E;

// One IPv4 adapter (loopback adapters are not listed).
struct AdapterInfo {
    AdapterInfo* next;
    std::uint32_t index;
    std::uint32_t type;
    char name[64];
    char ip_address[16];  // the first IPv4 address, "0.0.0.0" without one
};

// One adapter of the family asked for.
struct AdapterAddresses {
    AdapterAddresses* next;
    std::uint32_t index;
    std::uint32_t type;
    char name[64];
    std::uint8_t first_unicast[16];  // the first unicast address, zero without one
};

using GetAdaptersInfoFn = std::uint32_t (*)(AdapterInfo* buffer, std::uint32_t* size);
using GetAdaptersAddressesFn = std::uint32_t (*)(std::uint32_t family, std::uint32_t flags, void* reserved,
                                                 AdapterAddresses* buffer, std::uint32_t* size);
// The index of the adapter that reaches the destination (a socket address
// in the layout of winsock.h).
using GetBestInterfaceExFn = std::uint32_t (*)(const void* destination, std::uint32_t* index);

}  // namespace tolv::iphlp
