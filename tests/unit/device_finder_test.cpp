// Discovery through the scripted network: the finder's request, which
// responders the plug-in keeps (model table with its dot rule, filters),
// the order they are read back in, and answers that must not disturb it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent_double.h"
#include "client/find_device_snmp.h"
#include "fake_network.h"
#include "plugin/device_finder.h"
#include "plugin/plugin_usm.h"
#include "test_objects.h"
#include "tolvcomm/result_codes.h"

using namespace tolv;
using namespace tolv::plugin;
using namespace tolv::testing;
using P = IPmcNetworkAddress;

namespace {
// The sysObjectID the supported-devices table knows; discover expects every device it reads back
// to carry the model name "Ventra QT58".
const std::string kModel = "1.3.6.1.4.1.32473.1.1.2.1.3.7.86.84.45.81.84.53.56";

// One simulated agent. The same host on another port counts as a second responder.
struct Responder {
    std::string host;
    std::string object_id;  // empty: the answer carries NULL
    std::uint16_t port = 161;
};

// Every responder answers each broadcast with its sysObjectID.
void answer_as(FakeNetwork& network, std::vector<Responder> responders) {
    // The handler runs later, once for each datagram the finder sends, so it captures its own copy
    // of the responders.
    network.answer_with([responders](const Datagram& sent) {
        const Request request = read_request(sent.bytes);
        std::vector<Datagram> out;
        for (const Responder& r : responders) {
            Answer answer;
            // The answer echoes the first OID the finder asked for and binds it to the responder's
            // own sysObjectID.
            answer.bindings = {{request.oids.at(0), r.object_id}};
            // An empty object_id is answered with the BER NULL tag (5); any other value is
            // answered as an OBJECT IDENTIFIER (6).
            answer.tag = r.object_id.empty() ? 5 : 6;
            out.push_back({r.host, r.port, response_to(request, answer)});
        }
        return out;
    });
}

// A count of -1 means collect never ran. A result of kOk means both start and collect succeeded.
struct Discovery {
    std::int32_t result = 0;
    std::int32_t count = -1;
    std::vector<std::string> addresses;  // in the order next_device gives them
};

// Runs one whole search: start, then collect against the supported-devices table, then a read of
// the cursor from the newest device. If start fails, it returns with no addresses.
Discovery discover(CJOVDeviceFinder& finder, P::EProtocol protocol = P::IPv4,
                   const char* destination = "255.255.255.255") {
    CJOVPluginUSM usm;
    usm.set_settings(0, JOVUSMSettings{});
    Discovery d;
    if ((d.result = finder.start(protocol, destination, &usm, 500, 0, 0)) != kOk) return d;
    d.result = finder.collect(supported_devices(), &d.count);
    // Each buffer holds 63 characters plus the terminator, the longest sysObjectID the finder
    // keeps.
    char address[64], model[64], reserved[64], object_id[64];
    // Without this, the cursor could start past a previous search's devices.
    finder.reset_position();
    while (finder.next_device(address, model, reserved, object_id)) {
        EXPECT_STREQ(model, "Ventra QT58");
        EXPECT_STREQ(reserved, "");
        d.addresses.push_back(address);
    }
    return d;
}
}  // namespace

TEST(FindDeviceSnmp, AsksSysObjectIdZeroOfTheDestination) {
    FakeNetwork network;
    answer_as(network, {{"10.0.0.7", kModel}});
    auto finder = own(pmc_create_find_device_snmp(nullptr));
    finder->set_community("lab");
    ASSERT_EQ(finder->init("255.255.255.255", P::IPv4, 161, 0, nullptr, 0, 0, 0, nullptr, nullptr, nullptr, 300, 1,
                           0),
              kOk);
    // The OID is given without an instance; the request on the wire carries it with ".0" appended.
    ASSERT_EQ(finder->add_oid_string("1.3.6.1.2.1.1.2"), kOk);
    IPmsSnmpPacketList* list = nullptr;
    ASSERT_EQ(finder->send_broad_cast(&list), kOk);
    auto answers = own(list);
    EXPECT_EQ(answers->get_count(), 1u);
    // The responder answers both sends, yet the list holds one packet for it.
    ASSERT_EQ(network.sent().size(), 2u);  // one try and one retry
    const Request request = read_request(network.sent()[0].bytes);
    EXPECT_EQ(request.oids, std::vector<std::string>{"1.3.6.1.2.1.1.2.0"});
    EXPECT_EQ(request.community, "lab");
    EXPECT_EQ(network.sent()[0].host, "255.255.255.255");
    // Nobody answers: no failure, an empty list.
    FakeNetwork silent;
    // The second network installs no answer handler, so the same finder now hears nothing.
    ASSERT_EQ(finder->send_broad_cast(&list), kOk);
    EXPECT_EQ(own(list)->get_count(), 0u);
}

// The model match is arc-aligned. kModel+".4" is kept, but kModel+"7" is not, because its last arc
// differs. Filters, by contrast, match as plain string prefixes: "…3247" keeps both devices. A
// device passes if any one filter matches it. Over-long IDs are counted only when they pass the
// filters, so the "kModel.4" case counts none.
TEST(DeviceFinder, KeepsTheSupportedModelByItsDotRuleAndTheFilters) {
    const std::vector<Responder> responders = {
        {"10.0.0.1", kModel},                               // the prefix itself
        {"10.0.0.2", kModel + ".4"},                        // a further arc
        {"10.0.0.3", kModel + "7"},                         // a longer last arc: another model
        {"10.0.0.4", "1.3.6.1.4.1.46712.1.1"},              // another vendor
        {"10.0.0.5", ""},                                   // no value
        {"10.0.0.6", kModel + ".1.2.3.4.5.6.7.8.9.10.11"},  // longer than 63 characters
    };
    const struct {
        const char* what;
        std::vector<std::string> filters;
        std::vector<std::string> kept;  // newest first
        std::int32_t too_long;          // kept but for its over-long sysObjectID
    } cases[] = {
        {"no filter", {}, {"10.0.0.2", "10.0.0.1"}, 1},
        {"the vendor's enterprise", {"1.3.6.1.4.1.32473"}, {"10.0.0.2", "10.0.0.1"}, 1},
        {"another enterprise only", {"1.3.6.1.4.1.46712"}, {}, 0},
        {"a plain prefix without the dot rule", {"1.3.6.1.4.1.3247"}, {"10.0.0.2", "10.0.0.1"}, 1},
        {"one filter of two matches", {"1.3.6.1.4.1.46712", kModel + ".4"}, {"10.0.0.2"}, 0},
    };
    // A fresh network and finder for each case, so neither filters nor kept devices carry over.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeNetwork network;
        answer_as(network, responders);
        CJOVDeviceFinder finder;
        for (const std::string& filter : c.filters) finder.add_filter(filter.c_str());
        const Discovery d = discover(finder);
        EXPECT_EQ(d.result, kOk);
        EXPECT_EQ(d.count, static_cast<std::int32_t>(c.kept.size()));
        EXPECT_EQ(d.addresses, c.kept);
        EXPECT_EQ(finder.dropped_too_long(), c.too_long);
    }
}

// Fifty filters fill the table, and "9.9.9" matches nothing. The enterprise filter added after
// them never takes effect, so nothing is kept.
TEST(DeviceFinder, TheFiftyFirstFilterIsIgnoredAndFiltersLastUntilCleared) {
    FakeNetwork network;
    answer_as(network, {{"10.0.0.1", kModel}});
    CJOVDeviceFinder finder;
    for (int i = 0; i < 50; ++i) finder.add_filter("9.9.9");
    finder.add_filter("1.3.6.1.4.1.32473");  // the 51st
    EXPECT_EQ(discover(finder).count, 0);
    EXPECT_EQ(discover(finder).count, 0);  // a second search keeps them
    finder.clear_filters();
    finder.add_filter("1.3.6.1.4.1.32473");
    EXPECT_EQ(discover(finder).count, 1);
}

TEST(DeviceFinder, CursorReadsNewestFirstUntilReset) {
    FakeNetwork network;
    answer_as(network, {{"10.0.0.1", kModel}, {"10.0.0.2", kModel}, {"10.0.0.1", kModel, 1161}});
    CJOVDeviceFinder finder;
    char a[64], m[64], r[64] = "x", o[64];
    EXPECT_FALSE(finder.next_device(a, m, r, o));  // before any search
    const Discovery d = discover(finder);
    // The same host from a second port is a second responder.
    EXPECT_EQ(d.addresses, (std::vector<std::string>{"10.0.0.1", "10.0.0.2", "10.0.0.1"}));
    EXPECT_FALSE(finder.next_device(a, m, r, o));
    EXPECT_FALSE(finder.next_device(a, m, r, o));
    finder.reset_position();
    ASSERT_TRUE(finder.next_device(a, m, r, o));
    EXPECT_STREQ(a, "10.0.0.1");
    EXPECT_EQ(std::string(o), kModel);
}

// A destination that does not fit the protocol is refused by start, so collect never runs and
// nothing is sent.
TEST(DeviceFinder, DestinationsOfAnotherProtocolFailBeforeSending) {
    const struct {
        P::EProtocol protocol;
        const char* destination;
        std::int32_t result;
    } cases[] = {
        {P::IPX, "255.255.255.255", kErrBadArgument},  // IPX without its own destination
        {P::IPv4, "ff02::1", kErrBadArgument},
        {P::IPv6, "255.255.255.255", kErrBadArgument},
        {P::IPv4, "not an address", kErrNotFound},
    };
    for (const auto& c : cases) {
        FakeNetwork network;
        CJOVDeviceFinder finder;
        const Discovery d = discover(finder, c.protocol, c.destination);
        EXPECT_NE(d.result, kOk) << c.destination;
        // For an unresolvable name, the test requires only a failure, not that exact code.
        if (c.result != kErrNotFound) {
            EXPECT_EQ(d.result, c.result) << c.destination;
        }
        EXPECT_TRUE(network.sent().empty());
        char a[64], m[64], r[64], o[64];
        EXPECT_FALSE(finder.next_device(a, m, r, o));
    }
}

TEST(DeviceFinder, GarbageAndForeignAnswersDoNotDisturbTheCollection) {
    FakeNetwork network;
    network.answer_with([](const Datagram& sent) {
        const Request request = read_request(sent.bytes);
        Answer good;
        good.bindings = {{request.oids.at(0), kModel}};
        good.tag = 6;
        Answer other_request = good;
        // The offset only needs to make the id differ from the one the finder sent.
        other_request.request_id = request.request_id + 1000;
        std::vector<Datagram> out;
        out.push_back({"10.0.0.9", 161, {0x30, 0x03, 0x02, 0x01}});  // cut short
        // An answer to another request still names a device of the model.
        out.push_back({"10.0.0.8", 161, response_to(request, other_request)});
        out.push_back({"10.0.0.1", 161, response_to(request, good)});
        out.push_back({"10.0.0.1", 161, response_to(request, good)});  // the same device again
        out.push_back({"10.0.0.7", 161, {0xff, 0xff}});
        out.push_back({"10.0.0.2", 161, response_to(request, good)});
        return out;
    });
    CJOVDeviceFinder finder;
    const Discovery d = discover(finder);
    EXPECT_EQ(d.result, kOk);
    EXPECT_EQ(d.addresses, (std::vector<std::string>{"10.0.0.2", "10.0.0.1", "10.0.0.8"}));
}

// IPX addresses are network:node. A search on network 00000001 drops the responder on 00000002 and
// reads back the other two newest first.
TEST(DeviceFinder, AnIpxSearchKeepsAnswersFromItsOwnNetwork) {
    FakeNetwork network;
    answer_as(network, {{"00000001:00c0ffee0001", kModel, 36879},
                        {"00000002:00c0ffee0002", kModel, 36879},  // another network
                        {"00000001:00c0ffee0003", kModel, 36879}});
    CJOVDeviceFinder finder;
    const Discovery d = discover(finder, P::IPX, "00000001:ffffffffffff");
    EXPECT_EQ(d.result, kOk);
    EXPECT_EQ(d.addresses, (std::vector<std::string>{"00000001:00c0ffee0003", "00000001:00c0ffee0001"}));
    ASSERT_FALSE(network.sent().empty());
    // IPX requests go to port 36879 rather than 161.
    EXPECT_EQ(network.sent()[0].port, 36879);  // the IPX SNMP socket
    // Network 00000000 takes every network's answers.
    FakeNetwork everywhere;
    answer_as(everywhere, {{"00000001:00c0ffee0001", kModel, 36879}, {"00000002:00c0ffee0002", kModel, 36879}});
    CJOVDeviceFinder all;
    // Both responders are kept although they sit on two different networks.
    EXPECT_EQ(discover(all, P::IPX, "00000000:ffffffffffff").count, 2);
}
