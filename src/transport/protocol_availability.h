// Whether a protocol can be used on this host: IPv4 and IPv6 are asked of
// the host's adapter tables ("iphlpapi.dll", bound at run time), with a
// datagram socket as the test where the tables cannot answer. Only the
// printer plug-in carries it.
#pragma once

#include <cstdint>

#include "platform/module_registry.h"
#include "tolvcomm/network_address.h"

namespace NPmcIpHelpAPI {
// Binds GetBestInterfaceEx, GetAdaptersInfo and GetAdaptersAddresses, in
// that order; a missing one is logged and stays unbound. Always 0.
std::int32_t set_api(tolv::platform::ModuleHandle module);
// Loads "iphlpapi.dll" once (-10 when the library is missing).
std::int32_t load();
// Forgets the binding, so that the next check loads again (tests swap the
// module underneath).
void unload();
}  // namespace NPmcIpHelpAPI

// 0 with the answer in *available; -2 for a null out-parameter; -3 when a
// table buffer cannot be allocated. A failing platform call becomes "no" or
// the socket test, never an error.
std::int32_t is_protocol_available(IPmcNetworkAddress::EProtocol protocol, bool* available);
// The same, once the address resolver exists (-3 when it cannot be made).
std::int32_t pmc_protocol_available(IPmcNetworkAddress::EProtocol protocol, bool* available);
