// Protocol availability over a scripted adapter table module: the
// buffer-size protocol, which adapters count, and the fallbacks when the
// module or one of its functions is missing.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "log_capture.h"
#include "platform/ip_helper.h"
#include "platform/module_registry.h"
#include "tolvcomm/result_codes.h"
#include "transport/protocol_availability.h"

using namespace tolv;
using namespace tolv::iphlp;
using P = IPmcNetworkAddress;

namespace {
// One adapter as the scripted module reports it. The same list feeds both the adapter-info and the
// adapter-addresses answers, so one entry describes a single adapter in both views.
struct ScriptedAdapter {
    std::uint32_t type;
    const char* ipv4;   // "0.0.0.0" without one
    bool ipv6;          // a non-zero first unicast address
};

// What the scripted module answers.
struct Script {
    // The status the sizing call, made with a null buffer, returns. With the default of overflow,
    // the caller is expected to allocate the reported size and call again.
    std::uint32_t first_status = kErrorBufferOverflow;  // of the sizing call
    // The real size is reported only when this is 0 and first_status is overflow. Otherwise this
    // value is returned as it stands, 0 included, which lets a test report a zero size together
    // with overflow.
    std::uint32_t reported_size = 0;                     // 0: the real size
    std::vector<ScriptedAdapter> adapters;
} script;

// Stands in for GetAdaptersInfo. A null buffer is the sizing call and is answered from the script.
// A buffer smaller than all entries gets overflow. Otherwise each entry is zeroed, filled and
// linked to the next, with the last one ending the chain in null.
std::uint32_t scripted_info(AdapterInfo* buffer, std::uint32_t* size) {
    // For example, two adapters need 2 * sizeof(AdapterInfo) bytes, laid out as a contiguous array
    // in the caller's buffer.
    const auto needed = static_cast<std::uint32_t>(script.adapters.size() * sizeof(AdapterInfo));
    if (buffer == nullptr) {
        *size = script.reported_size != 0 || script.first_status != kErrorBufferOverflow ? script.reported_size
                                                                                         : needed;
        return script.first_status;
    }
    if (*size < needed) return kErrorBufferOverflow;
    for (std::size_t i = 0; i < script.adapters.size(); ++i) {
        std::memset(&buffer[i], 0, sizeof buffer[i]);
        buffer[i].type = script.adapters[i].type;
        std::strncpy(buffer[i].ip_address, script.adapters[i].ipv4, sizeof buffer[i].ip_address - 1);
        buffer[i].next = i + 1 < script.adapters.size() ? &buffer[i + 1] : nullptr;
    }
    return 0;
}

// Stands in for GetAdaptersAddresses and checks that the caller asks for the IPv6 family with the
// expected flags. An empty list answers the sizing call with no-data and any other list with
// overflow. An adapter with IPv6 gets a non-zero last byte in its first unicast address.
std::uint32_t scripted_addresses(std::uint32_t family, std::uint32_t flags, void*, AdapterAddresses* buffer,
                                 std::uint32_t* size) {
    EXPECT_EQ(family, kFamilyInet6);
    EXPECT_EQ(flags, kAddressesFlags);
    const auto needed = static_cast<std::uint32_t>(script.adapters.size() * sizeof(AdapterAddresses));
    if (buffer == nullptr) {
        *size = needed;
        return script.adapters.empty() ? kErrorNoData : kErrorBufferOverflow;
    }
    for (std::size_t i = 0; i < script.adapters.size(); ++i) {
        buffer[i].type = script.adapters[i].type;
        if (script.adapters[i].ipv6) buffer[i].first_unicast[15] = 1;
        buffer[i].next = i + 1 < script.adapters.size() ? &buffer[i + 1] : nullptr;
    }
    return 0;
}

// Always answers no-data, so no path through GetBestInterfaceEx finds an interface.
std::uint32_t scripted_best(const void*, std::uint32_t*) { return kErrorNoData; }

// Export tables end with a null pair. kWithoutAddresses lacks both GetAdaptersAddresses and
// GetBestInterfaceEx.
const platform::Export kFullModule[] = {
    {"GetBestInterfaceEx", platform::as_export(&scripted_best)},
    {"GetAdaptersInfo", platform::as_export(&scripted_info)},
    {"GetAdaptersAddresses", platform::as_export(&scripted_addresses)},
    {nullptr, nullptr},
};
const platform::Export kWithoutAddresses[] = {
    {"GetAdaptersInfo", platform::as_export(&scripted_info)},
    {nullptr, nullptr},
};

class ProtocolAvailability : public ::testing::Test {
protected:
    // Resets the script and installs the table under the module's name. It then unloads the helper
    // so the next query resolves its functions from this table rather than keeping functions bound
    // by an earlier test.
    void use(const platform::Export* module) {
        script = Script{};
        platform::register_module("iphlpapi.dll", module);
        NPmcIpHelpAPI::unload();
    }
    // Unloading again after restoring leaves no scripted function bound for the tests that follow.
    void TearDown() override {
        platform::restore_builtin_modules();
        NPmcIpHelpAPI::unload();
    }
    static std::pair<std::int32_t, bool> ask(P::EProtocol protocol) {
        bool available = false;
        const std::int32_t code = is_protocol_available(protocol, &available);
        return {code, available};
    }
};
}  // namespace

TEST_F(ProtocolAvailability, AdaptersDecideIpv4AndIpv6) {
    const struct {
        const char* what;
        std::vector<ScriptedAdapter> adapters;
        bool ipv4, ipv6;
    } cases[] = {
        {"an ethernet adapter with both", {{kTypeEthernet, "10.0.0.2", true}}, true, true},
        {"only an address of 0.0.0.0", {{kTypeEthernet, "0.0.0.0", false}}, false, false},
        {"loopback only", {{kTypeSoftwareLoopback, "127.0.0.1", true}}, false, false},
        {"a tunnel counts for IPv4, not IPv6", {{kTypeTunnel, "10.0.0.2", true}}, true, false},
        {"the second adapter", {{kTypeTunnel, "0.0.0.0", true}, {kTypeEthernet, "10.0.0.3", true}}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // use() runs per case, so each case starts from a fresh script and freshly resolved
        // functions.
        use(kFullModule);
        script.adapters = c.adapters;
        EXPECT_EQ(ask(P::IPv4), std::make_pair(kOk, c.ipv4));
        EXPECT_EQ(ask(P::IPv6), std::make_pair(kOk, c.ipv6));
    }
}

// If the sizing call returns no-data, the answer is false without reading any list. Overflow with
// the real size leads to reading the list. Any other status falls back to the socket test, which
// succeeds for IPv4 here. A null out-pointer is rejected, and IPX is answered by the socket test
// alone.
TEST_F(ProtocolAvailability, TheSizingCallDecidesWhatFollows) {
    use(kFullModule);
    script.adapters = {{kTypeEthernet, "10.0.0.2", true}};
    script.first_status = kErrorNoData;  // no adapter at all
    EXPECT_EQ(ask(P::IPv4), std::make_pair(kOk, false));
    script.first_status = kErrorBufferOverflow;
    script.reported_size = 0;  // the real size
    EXPECT_EQ(ask(P::IPv4), std::make_pair(kOk, true));
    script.first_status = kErrorInvalidParameter;  // another failure: the socket test
    EXPECT_EQ(ask(P::IPv4), std::make_pair(kOk, true));
    bool available = true;
    EXPECT_EQ(is_protocol_available(P::IPv4, nullptr), kErrBadArgument);
    EXPECT_EQ(is_protocol_available(P::IPX, &available), kOk);
    EXPECT_FALSE(available);  // no IPX socket on this platform
}

// Overflow paired with a size of 0 ends in kErrNoMemory rather than in reading adapters or falling
// back to the socket test.
TEST_F(ProtocolAvailability, ASizeOfZeroWithOverflowIsOutOfMemory) {
    use(kFullModule);
    script.adapters = {{kTypeEthernet, "10.0.0.2", true}};
    script.first_status = kErrorBufferOverflow;
    script.reported_size = 0;
    script.adapters.clear();  // the real size is then 0 too
    EXPECT_EQ(ask(P::IPv4).first, kErrNoMemory);
}

// When one function is missing, its lookup failure is logged and IPv6 reports unavailable, while
// IPv4 still comes from the adapter info.
TEST_F(ProtocolAvailability, WithoutTheModuleOrAFunctionTheFallbacksAnswer) {
    tolv::testing::LogCapture log;
    use(kWithoutAddresses);
    script.adapters = {{kTypeEthernet, "10.0.0.2", true}};
    EXPECT_EQ(ask(P::IPv4), std::make_pair(kOk, true));
    EXPECT_EQ(ask(P::IPv6), std::make_pair(kOk, false));  // no function: no
    EXPECT_TRUE(log.contains("[NPmcIpHelpAPI::set_api] fail GetProcAddress \"GetAdaptersAddresses\""));

    // Hiding the module and then unloading makes the next query try a fresh load, which fails.
    // IPv4 then rests on the socket test alone, and IPv6 stays unavailable.
    platform::hide_module("iphlpapi.dll");
    NPmcIpHelpAPI::unload();
    EXPECT_EQ(ask(P::IPv4), std::make_pair(kOk, true));  // an IPv4 socket can be made here
    EXPECT_EQ(ask(P::IPv6), std::make_pair(kOk, false));
}
