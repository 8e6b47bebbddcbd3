// The ranges of the fleet file: which addresses a range holds, and the
// texts that are not a range.
#include <gtest/gtest.h>

#include "serve/fleet/address_range.h"
#include "tool_error.h"

using namespace tolv::tool;

TEST(AddressRange, HoldsTheAddressesOfItsPrefix) {
    struct Case {
        const char* range;
        const char* address;
        bool inside;
    };
    const Case cases[] = {
        {"192.0.2.0/24", "192.0.2.0", true},   {"192.0.2.0/24", "192.0.2.255", true},
        {"192.0.2.0/24", "192.0.3.0", false},  {"192.0.2.0/24", "192.0.1.255", false},
        {"192.0.2.128/25", "192.0.2.127", false}, {"192.0.2.128/25", "192.0.2.200", true},
        {"10.0.0.0/13", "10.7.255.255", true}, {"10.0.0.0/13", "10.8.0.0", false},  // a prefix inside a byte
        {"192.0.2.10/32", "192.0.2.10", true}, {"192.0.2.10/32", "192.0.2.11", false},
        {"0.0.0.0/0", "203.0.113.9", true},    {"0.0.0.0/0", "2001:db8::1", false},  // no family mixes
        {"2001:db8::/32", "2001:db8:ffff::1", true}, {"2001:db8::/32", "2001:db9::1", false},
        {"fe80::/10", "fe80::1%eth0", true},   {"fe80::/10", "fec0::1", false},      // the zone is no part of it
        {"::/0", "192.0.2.1", false},
        {"192.0.2.0/24", "::ffff:192.0.2.7", true},  // an IPv4-mapped address is the IPv4 printer
        {"::ffff:192.0.2.0/120", "192.0.2.7", true}, {"::ffff:192.0.2.0/120", "192.0.3.7", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AddressRange::parse(c.range).contains(c.address), c.inside) << c.range << " " << c.address;
    }
}

TEST(AddressRange, CanonicalText) {
    EXPECT_EQ(AddressRange::parse("2001:DB8:0::/48").text(), "2001:db8::/48");
    EXPECT_EQ(AddressRange::parse("192.0.2.0/024").text(), "192.0.2.0/24");
    EXPECT_EQ(AddressRange::parse("192.0.2.0/24").prefix_length(), 24);
}

TEST(AddressRange, RefusesWhatIsNotARange) {
    const std::pair<const char*, const char*> refused[] = {
        {"192.0.2.0", "a range is ADDRESS/PREFIX"},
        {"192.0.2.0/33", "the prefix length must be 0 to 32"},
        {"2001:db8::/129", "the prefix length must be 0 to 128"},
        {"192.0.2.0/", "the prefix length"},
        {"192.0.2.0/-1", "the prefix length"},
        {"192.0.2.0/2 4", "the prefix length"},
        {"192.0.2/24", "is not an IPv4 address"},
        {"printers.example/24", "is not an IPv4 address"},
        {"192.0.2.10/24", "the range that holds it is 192.0.2.0/24"},  // a printer's address with a mask
        {"2001:db8::1/64", "the range that holds it is 2001:db8::/64"},
    };
    for (const auto& [text, why] : refused) {
        try {
            AddressRange::parse(text);
            ADD_FAILURE() << "accepted \"" << text << "\"";
        } catch (const ToolError& error) {
            const std::string message = error.what();
            EXPECT_EQ(message.rfind("bad range \"" + std::string(text) + "\": ", 0), 0u) << message;
            EXPECT_NE(message.find(why), std::string::npos) << message;
        }
    }
}
// C's address functions stop at a NUL: the junk after it must not pass
// unseen, and the message shows the NUL escaped.
TEST(AddressRange, RefusesANulInTheAddress) {
    try {
        AddressRange::parse(std::string("192.0.2.0\0junk/24", 17));
        ADD_FAILURE() << "accepted an address with a NUL";
    } catch (const ToolError& error) {
        EXPECT_NE(std::string(error.what()).find("\"192.0.2.0\\x00junk\" is not"), std::string::npos) << error.what();
    }
}
