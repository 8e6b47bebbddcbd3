// Runs inside the client namespace of lab.sh with printers.lab: the
// plug-in's discovery over IPv4 broadcast, IPv6 multicast and SNMPv3 keeps
// exactly the printers of the supported model, newest first.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "plugin/device_finder.h"
#include "plugin/plugin_usm.h"
#include "tolvcomm/result_codes.h"

using namespace tolv;
using namespace tolv::plugin;
using P = IPmcNetworkAddress;

namespace {
// The lab's two printers of the supported model; kQt58Late answers after kQt58.
constexpr const char* kQt58 = "10.203.0.21";
constexpr const char* kQt58Late = "10.203.0.22";

struct Found {
    std::string address, model, object_id;
};

// Runs one discovery and returns what it kept, in the order next_device hands it out. With version
// 2, the value the SnmpV3 test passes, the USM gets the operator user with SHA and AES. Any other
// version leaves the settings zeroed.
std::vector<Found> discover(P::EProtocol protocol, const char* destination, std::vector<const char*> filters = {},
                            std::int32_t version = 0) {
    CJOVPluginUSM usm;
    JOVUSMSettings settings{};
    if (version == 2) {
        std::strcpy(settings.securityName, "operator");
        settings.securityLevel = 2;
        settings.authProtocol = 2;  // SHA
        settings.privProtocol = 2;  // AES
        std::strcpy(settings.authPassphrase, "operator-auth-key");
        std::strcpy(settings.privPassphrase, "operator-priv-key");
        std::strcpy(settings.contextName, "public");  // the simulator picks its data by context
    }
    usm.set_settings(version, settings);
    CJOVDeviceFinder finder;
    for (const char* filter : filters) finder.add_filter(filter);
    EXPECT_EQ(finder.start(protocol, destination, &usm, 1500, 0, 0), kOk);
    std::int32_t count = -1;
    // collect() reports how many devices it kept; the check below requires that count to equal the
    // number next_device yields.
    EXPECT_EQ(finder.collect(supported_devices(), &count), kOk);
    std::vector<Found> found;
    // The reserved field is read and dropped.
    char address[64], model[64], reserved[64], object_id[64];
    while (finder.next_device(address, model, reserved, object_id)) found.push_back({address, model, object_id});
    EXPECT_EQ(count, static_cast<std::int32_t>(found.size()));
    return found;
}
}  // namespace

TEST(PrinterDiscovery, BroadcastKeepsTheModelNewestFirst) {
    const std::vector<Found> found = discover(P::IPv4, "255.255.255.255");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].address, kQt58Late);  // answered last, read first
    EXPECT_EQ(found[1].address, kQt58);
    for (const Found& f : found) {
        EXPECT_EQ(f.model, "Ventra QT58");
        EXPECT_EQ(f.object_id, "1.3.6.1.4.1.32473.1.1.2.1.3.7.86.84.45.81.84.53.56.1");
    }
}

TEST(PrinterDiscovery, MulticastOverIpv6KeepsTheModel) {
    const std::vector<Found> found = discover(P::IPv6, "ff02::1");
    ASSERT_EQ(found.size(), 2u);
    // Over IPv6 the printers answer from link-local addresses, which all start with fe80::.
    for (const Found& f : found) EXPECT_EQ(f.address.rfind("fe80::", 0), 0u) << f.address;
}

// Filters match the object ID as text from its start, not by whole arcs. "1.3.6.1.4.1.3247" keeps
// both printers even though their ID goes on with "32473". "1.3.6.1.4.1.32473.2" keeps neither,
// since their ID continues with ".1".
TEST(PrinterDiscovery, FiltersKeepOrDrop) {
    const struct {
        std::vector<const char*> filters;
        std::size_t kept;
    } cases[] = {
        {{"1.3.6.1.4.1.32473"}, 2},
        {{"1.3.6.1.4.1.46712"}, 0},
        {{"1.3.6.1.4.1.3247"}, 2},
        {{"1.3.6.1.4.1.32473.2"}, 0},  // the other vendor's branch: it is not the model anyway
    };
    for (const auto& c : cases) EXPECT_EQ(discover(P::IPv4, "255.255.255.255", c.filters).size(), c.kept);
}

TEST(PrinterDiscovery, SnmpV3FindsTheEngineThatKnowsTheUser) {
    const std::vector<Found> found = discover(P::IPv4, "255.255.255.255", {}, 2);
    // Only one engine answers the operator user, and that is kQt58.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].address, kQt58);
}
