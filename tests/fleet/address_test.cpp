// A printer's address has one text in the fleet and the HTTP API: the
// forms of one address become one, and forms that only some resolvers
// read (or read differently) are refused.
#include <gtest/gtest.h>

#include "serve/fleet/fleet_poller.h"
#include "serve/fleet/printer_address.h"
#include "tool_error.h"

using namespace tolv::tool;

TEST(PrinterAddress, OneTextForEachAddress) {
    const std::pair<const char*, const char*> cases[] = {
        {"127.0.0.2", "127.0.0.2"},
        {"255.255.255.255", "255.255.255.255"},
        {"FE80::1", "fe80::1"},
        {"fe80:0:0:0:0:0:0:1", "fe80::1"},
        {"2001:DB8:0:0:0::20", "2001:db8::20"},
        {"0:0:0:0:0:0:0:1", "::1"},
        {"::ffff:127.0.0.2", "127.0.0.2"},  // IPv4-mapped: sent as IPv4, so one printer
        {"::FFFF:7F00:2", "127.0.0.2"},
        {"0:0:0:0:0:ffff:127.0.0.2", "127.0.0.2"},
        {"FE80::0001%eth0", "fe80::1%eth0"},  // the zone as given: interface names have case
        {"fe80::1%2", "fe80::1%2"},
    };
    for (const auto& [text, canonical] : cases) EXPECT_EQ(canonical_address(text), canonical) << text;
}

TEST(PrinterAddress, RefusesWhatIsNotPlainIpv4OrIpv6) {
    const char* const refused[] = {
        "2130706434",       // 127.0.0.2 as one number
        "0177.0.0.2",       // octal: 127.0.0.2 to one reader, 177.0.0.2 to another
        "0x7f.0.0.2", "127.1", "127.0.0.2.", "256.0.0.1", " 127.0.0.2", "127.0.0.2 ",
        "printer.example", "localhost", "", "[::1]", "[::1]:161", "127.0.0.2:161",
        "0000000a:00000000000b",  // IPX: no such network here
        "127.0.0.2%eth0", "::ffff:127.0.0.2%eth0", "fe80::1%", "fe80::1%eth0/24", "fe80::1%a b", "fe80::1%sixteen-letters-",
    };
    for (const char* text : refused) {
        try {
            canonical_address(text);
            ADD_FAILURE() << "accepted \"" << text << "\"";
        } catch (const ToolError& error) {
            EXPECT_EQ(std::string(error.what()).rfind("bad address \"" + std::string(text) + "\": ", 0), 0u)
                << error.what();
        }
    }
}

// C's address functions stop at a NUL; an address with junk after one is
// refused, the NUL shown escaped, not read as the address before it.
TEST(PrinterAddress, RefusesANulAndWhatFollowsIt) {
    for (const std::string& text : {std::string("127.0.0.9\0evil", 14), std::string("::1\0", 4)}) {
        try {
            canonical_address(text);
            ADD_FAILURE() << "accepted an address with a NUL";
        } catch (const ToolError& error) {
            EXPECT_NE(std::string(error.what()).find("\\x00"), std::string::npos) << error.what();
            EXPECT_EQ(std::string(error.what()).find('\0'), std::string::npos);
        }
    }
}

// A printer's address names one host: a fleet entry or a read on request
// never goes to a broadcast, a multicast group or the unspecified address.
TEST(PrinterAddress, APrinterIsOneHost) {
    for (const char* text : {"127.0.0.2", "192.0.2.255", "::1", "fe80::1%eth0", "::ffff:127.0.0.2"}) {
        EXPECT_EQ(printer_address(text), canonical_address(text));
    }
    for (const char* text : {"255.255.255.255", "224.0.0.1", "239.255.255.250", "0.0.0.0", "0.1.2.3", "::", "ff02::1",
                             "::ffff:224.0.0.1", "::ffff:0.0.0.0", "::ffff:255.255.255.255"}) {
        EXPECT_THROW(printer_address(text), ToolError) << text;
    }
}

// The fleet compares addresses after this: a printer named in two forms is
// one printer, and a named address the fleet cannot take stops it.
TEST(PrinterAddress, TheFleetTakesNamedPrintersInTheirOneText) {
    FleetSettings settings;
    settings.named = {"FE80::1", "fe80:0::1", "127.0.0.2", "::ffff:127.0.0.2"};
    const FleetPoller poller({}, settings);
    const FleetSnapshot fleet = poller.snapshot();
    ASSERT_EQ(fleet.printers.size(), 2u);
    EXPECT_EQ(fleet.printers[0].address, "fe80::1");
    EXPECT_EQ(fleet.printers[1].address, "127.0.0.2");

    settings.named = {"127.0.0.2", "2130706434"};
    EXPECT_THROW(FleetPoller({}, settings), ToolError);
}
