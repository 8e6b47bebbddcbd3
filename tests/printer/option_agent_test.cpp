// The option objects against the simulated printers (sim/printers): binding
// by model, one refresh, and every option key against what the data holds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <variant>
#include <vector>

#include "plugin/plugin_usm.h"
#include "tolvcomm/result_codes.h"
#include "tolvprobe/option.h"

using namespace tolv;
using P = IPmcNetworkAddress;

namespace {
// Loopback addresses of simulated printers that the cases below depend on.
constexpr const char* kQt58 = "127.0.0.2";
constexpr const char* kOtherVendor = "127.0.0.3";
constexpr const char* kNearMiss = "127.0.0.4";
constexpr const char* kEdge = "127.0.0.5";
// The supported model's identifier. Binding qt58 keeps a sysObjectID that extends it, so both this
// OID and the same OID followed by .1 are accepted.
constexpr const char* kSupported = "1.3.6.1.4.1.32473.1.1.2.1.3.7.86.84.45.81.84.53.56";

// Community SNMPv1, as the plug-in binds without host settings.
struct Fixture {
    // Each Fixture owns its own USM and option object, so no state carries from one case to the
    // next. USM slot 0 is set before any bind.
    Fixture() { usm.set_settings(0, JOVUSMSettings{}); }
    plugin::CJOVPluginUSM usm;
    CJOVLumoNXAIOOption option;
    // The fixture's own USM is always passed, so the settings stored in the constructor apply to
    // every bind.
    std::int32_t bind(P::EProtocol protocol, const char* address) {
        return option.Init(protocol, address, &usm, 1000, 1, 0);
    }
};

using Expected = std::variant<bool, std::int32_t, std::string>;
// One expected option: the key, the row index (0 for single-valued keys) and the value. The
// variant alternative picks which get_option overload is called.
struct Key {
    const char* key;
    int index;
    Expected value;
};

// An ASSERT inside this void helper returns only from the helper, so a failed key stops the check
// of later keys while the calling test goes on.
void expect_keys(const CJOVDevCommOption& option, const std::vector<Key>& keys) {
    for (const Key& key : keys) {
        SCOPED_TRACE(std::string(key.key) + "[" + std::to_string(key.index) + "]");
        if (const bool* flag = std::get_if<bool>(&key.value)) {
            // Each output is first set to something other than the expected value: the negated
            // flag, or 0x7eadbeef for numbers. A call that returns kOk without writing therefore
            // fails the comparison.
            bool value = !*flag;
            ASSERT_EQ(option.get_option(key.key, &value, key.index), kOk);
            EXPECT_EQ(value, *flag);
        } else if (const std::int32_t* number = std::get_if<std::int32_t>(&key.value)) {
            std::int32_t value = 0x7eadbeef;
            ASSERT_EQ(option.get_option(key.key, &value, key.index), kOk);
            EXPECT_EQ(value, *number);
        } else {
            const char* value = nullptr;
            ASSERT_EQ(option.get_option(key.key, &value, key.index), kOk);
            EXPECT_EQ(std::string(value), std::get<std::string>(key.value));
        }
    }
}

// What sim/printers/qt58 holds, key by key.
const std::vector<Key> kQt58Keys = {
    {"Scanner", 0, true},
    {"Copier", 0, true},
    {"FAXUnit", 0, true},
    {"HardDisk", 0, true},
    {"RamDisk", 0, true},
    {"DuplexModule", 0, true},
    {"InTrayMSI", 0, true},
    {"MemorySizeInKByte", 0, 524288},
    {"MemorySizeInMByte", 0, 512},
    {"NumberOfInputTray", 0, 5},
    {"PrinterRomVersion", 0, std::string("Printer Controller v2.14.3 - Processor")},
    {"SysName", 0, std::string("QT58-3F-EAST")},
    {"SysLocation", 0, std::string("Building 2, 3rd floor, copy room")},
    {"NetWareSAPUnitName", 0, std::string("QT58_3F_EAST")},
    // Bypass tray: A4 fed long side first, 40 of 100 sheets.
    {"InputTrayIndex", 0, 1},
    {"InputTrayType", 0, 5},
    {"InputTrayMediaSize", 0, 25},
    {"InputTrayMediaDirection", 0, 3},
    {"InputTrayMaxCapacityInSheets", 0, 100},
    {"InputTrayCurrentLevelInPercent", 0, 40},
    {"InputTrayMediaDimFeedDirChosen", 0, 297000},
    {"InputTrayMediaDimXFeedDirChosen", 0, 210000},
    {"InputTrayName", 0, std::string("Bypass Tray")},
    {"InputTrayModelName", 0, std::string("MPT-100")},
    {"InputTrayDescription", 0, std::string("Multi-purpose tray")},
    {"InputTrayMediaType", 0, std::string("stationery")},
    // Tray 1: A4 fed short side first, half full.
    {"InputTrayMediaSize", 1, 25},
    {"InputTrayMediaDirection", 1, 2},
    {"InputTrayCurrentLevelInPercent", 1, 50},
    // Tray 2: Letter, "some remaining".
    {"InputTrayMediaSize", 2, 1},
    {"InputTrayMediaDirection", 2, 3},
    {"InputTrayMaxCapacityInSheets", 2, 550},
    {"InputTrayCurrentLevelInPercent", 2, -1},
    // Tray 3: dimensions in ten-thousandths of an inch, level unknown.
    {"InputTrayMediaSize", 3, 10000},
    {"InputTrayMediaDirection", 3, 1},
    {"InputTrayMediaDimFeedDirChosen", 3, 110000},
    {"InputTrayCurrentLevelInPercent", 3, -1},
    // Large capacity feeder: capacity in percent, not sheets.
    {"InputTrayIndex", 4, 5},
    {"InputTrayType", 4, 4},
    {"InputTrayMaxCapacityInSheets", 4, -1},
    {"InputTrayCurrentLevelInPercent", 4, -1},
    {"InputTrayName", 4, std::string("Large Capacity Feeder")},
};
}  // namespace

// The same key values are expected over IPv4 and over the IPv6 loopback, so both addresses must
// reach the qt58 simulation. refresh_options has to run after binding and before any key is read.
TEST(OptionAgentTest, SupportedPrinterBindsAndAnswersEveryKeyOverIPv4AndIPv6) {
    for (const auto& [protocol, address] : {std::pair{P::IPv4, kQt58}, std::pair{P::IPv6, "::1"}}) {
        SCOPED_TRACE(address);
        Fixture f;
        ASSERT_EQ(f.bind(protocol, address), kOk);
        ASSERT_EQ(f.option.refresh_options(), kOk);
        expect_keys(f.option, kQt58Keys);
        // Acceptance means the argument is a leading part of the stored sysObjectID. Appending .1
        // still matches, appending .2 does not.
        EXPECT_TRUE(f.option.is_supported_OID(kSupported));
        EXPECT_TRUE(f.option.is_supported_OID((std::string(kSupported) + ".1").c_str()));
        EXPECT_FALSE(f.option.is_supported_OID((std::string(kSupported) + ".2").c_str()));
    }
}

// near-miss's sysObjectID carries 567 where the supported OID carries 56, so the supported OID is
// a leading substring of it. The bind still returns kOk; that is the case the test name means.
TEST(OptionAgentTest, BindingChecksTheModelPrefixWithoutADotRule) {
    struct Case {
        const char* address;
        std::int32_t result;
        const char* sys_object_id_prefix;  // what is_supported_OID then accepts
    };
    const Case cases[] = {
        {kQt58, kOk, "1.3.6.1.4.1.32473.1.1.2.1.3.7.86.84.45.81.84.53.56.1"},
        {kNearMiss, kOk, "1.3.6.1.4.1.32473.1.1.2.1.3.7.86.84.45.81.84.53.567.1"},
        {kEdge, kOk, kSupported},
        {kOtherVendor, kErrBadArgument, "1.3.6.1.4.1.32473.2.9.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        Fixture f;
        // other-vendor is refused with kErrBadArgument, yet the checks below expect its
        // sysObjectID to stay stored.
        EXPECT_EQ(f.bind(P::IPv4, c.address), c.result);
        // The sysObjectID read is kept, also when the model is refused.
        EXPECT_TRUE(f.option.is_supported_OID(c.sys_object_id_prefix));
        // The enterprise prefix, an empty string and nullptr are all accepted for every case,
        // whether the bind succeeded or was refused.
        EXPECT_TRUE(f.option.is_supported_OID("1.3.6.1.4.1.32473"));
        EXPECT_TRUE(f.option.is_supported_OID(""));
        EXPECT_TRUE(f.option.is_supported_OID(nullptr));
    }
}

TEST(OptionAgentTest, PrinterAtTheEdgesKeepsTheCapsAndCutsLongTexts) {
    Fixture f;
    ASSERT_EQ(f.bind(P::IPv4, kEdge), kOk);
    ASSERT_EQ(f.option.refresh_options(), kOk);
    // The 63 characters kept; the printer's text runs longer.
    const std::string rom = "Printer Controller v3.0.12 - Processor, main board revision C.0";  // 64th cut
    expect_keys(f.option, {
                              {"NumberOfInputTray", 0, 20},  // of 24 rows
                              {"InputTrayIndex", 19, 20},
                              {"InputTrayName", 19, std::string("Inserter 20")},
                              {"InputTrayCurrentLevelInPercent", 1, 50},  // 1 of 3 sheets, rounded
                              {"InputTrayModelName", 0, "IS-" + std::string(60, 'M')},
                              {"InputTrayDescription", 0, std::string(255, 'D')},
                              {"InputTrayMediaType", 0, std::string(255, 'T')},
                              {"PrinterRomVersion", 0, rom},
                              {"SysName", 0, "EDGE-" + std::string(250, 'N')},
                              {"SysLocation", 0, std::string(255, 'L')},
                              {"NetWareSAPUnitName", 0, std::string(255, 'W')},
                              {"MemorySizeInKByte", 0, 1535},
                              {"MemorySizeInMByte", 0, 1},
                              {"Scanner", 0, false},
                              {"DuplexModule", 0, false},
                          });
    std::int32_t value = 0;
    // Index 20 is one past the 20 trays that are kept.
    EXPECT_EQ(f.option.get_option("InputTrayIndex", &value, 20), kErrIndexRange);
}

// No simulated printer answers at 127.0.0.99. Init is called directly to pass a 200 ms timeout.
// Unlike a refused model, nothing was read, so even "1" is not accepted.
TEST(OptionAgentTest, SilentAddressTimesOutAndBindsNothing) {
    Fixture f;
    const std::int32_t result = f.option.Init(P::IPv4, "127.0.0.99", &f.usm, 200, 0, 0);
    EXPECT_EQ(result, kErrTimeout);
    EXPECT_FALSE(f.option.is_supported_OID("1"));
}
