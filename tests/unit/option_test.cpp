// The option object through the scripted network: the order of a refresh,
// how a failing or garbled step ends it, the arguments of Init and
// get_option, and the protected helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fake_network.h"
#include "log_capture.h"
#include "plugin/device_request.h"
#include "plugin/plugin_usm.h"
#include "table_agent.h"
#include "tolvcomm/result_codes.h"
#include "tolvcomm/value.h"
#include "tolvprobe/option.h"

using namespace tolv;
using namespace tolv::testing;
using P = IPmcNetworkAddress;

namespace {
constexpr const char* kPrinter = "10.0.0.7";

// The base class leaves the model check open; this one accepts every
// device and opens the protected helpers to the tests.
class TestOption : public CJOVDevCommOption {
public:
    bool is_supported_OID(const char*) override { return true; }
    using CJOVDevCommOption::has_device_index;
    using CJOVDevCommOption::parse_version_value;
    using CJOVDevCommOption::refresh_hrdevice_table;
    // A rom(part) of 0 gives the major part and 1 the minor; any other part gives the patch, so
    // rom(2) and rom(7) both read rom_patch_.
    std::int32_t rom(int part) const { return part == 0 ? rom_major_ : part == 1 ? rom_minor_ : rom_patch_; }
    std::int32_t devices() const { return device_count_; }
    // These two flags are read only by RefreshReadsEveryStepInOrder, after a full refresh of the
    // small printer.
    bool offset_stacking() const { return offset_stacking_; }
    bool last_output_not_center() const { return last_output_not_center_; }
};

// A small printer: every object a refresh reads, in the agent's table.
void fill_printer(TableAgent& agent) {
    // The objects read by the earlier refresh steps come first: sysName, sysLocation and the
    // memory size that read_back expects as 2048.
    agent.put("1.3.6.1.2.1.1.5.0", "QT58-LAB");
    agent.put("1.3.6.1.2.1.1.6.0", "Lab");
    agent.put("1.3.6.1.2.1.25.2.2.0", "2048", pms_tag::kInteger);
    // Three device rows with indexes 1, 102 and 105. The ROM version comes from the row with index
    // 1, so a refresh reads its description back as "Printer Controller v2.14.3 - Processor".
    const struct {
        const char* index;
        const char* descr;
        const char* status;
    } devices[] = {{"1", "Printer Controller v2.14.3 - Processor", "2"}, {"102", "Scanner", "2"},
                   {"105", "Feeder", "2"}};
    for (const auto& d : devices) {
        agent.put(std::string("1.3.6.1.2.1.25.3.2.1.1.") + d.index, d.index, pms_tag::kInteger);
        agent.put(std::string("1.3.6.1.2.1.25.3.2.1.3.") + d.index, d.descr);
        agent.put(std::string("1.3.6.1.2.1.25.3.2.1.5.") + d.index, d.status, pms_tag::kInteger);
    }
    // Each tray column is put under the single row index .1.1. There is only one input tray row,
    // so a refresh counts one tray and index 1 is already out of range for the tray keys.
    const char* tray_integers[][2] = {{"2", "5"},   {"3", "4"},   {"6", "297000"}, {"7", "210000"},
                                      {"8", "8"},   {"9", "500"}, {"10", "250"}};
    for (const auto& [column, value] : tray_integers) {
        agent.put(std::string("1.3.6.1.2.1.43.8.2.1.") + column + ".1.1", value, pms_tag::kInteger);
    }
    // The text columns hold "text 13", "text 15" and so on. CopiesCarryEveryValue expects
    // InputTrayName 0 to be "text 13", so that key reads column 13.
    for (const char* column : {"13", "15", "18", "21"}) {
        agent.put(std::string("1.3.6.1.2.1.43.8.2.1.") + column + ".1.1", std::string("text ") + column);
    }
    agent.put("1.3.6.1.2.1.43.9.2.1.2.1.1", "3", pms_tag::kInteger);
    agent.put("1.3.6.1.2.1.43.9.2.1.7.1.1", "Center");
    // A mixed-case "Center Tray" here keeps last_output_not_center false in the refresh test.
    agent.put("1.3.6.1.2.1.43.9.2.1.9.1.1", "Center Tray");
    agent.put("1.3.6.1.2.1.43.9.2.1.24.1.1", "3", pms_tag::kInteger);
    agent.put("1.3.6.1.2.1.25.2.3.1.1.1", "1", pms_tag::kInteger);
    // The storage type is an OID value here. The case "storage type as a number" replaces it with
    // an integer and then expects HardDisk to be false.
    agent.put("1.3.6.1.2.1.25.2.3.1.2.1", "1.3.6.1.2.1.25.2.1.4", pms_tag::kObjectIdentifier);
    agent.put("1.3.6.1.2.1.43.13.4.1.9.1.1", "4", pms_tag::kInteger);
    // This is the last object a refresh reads; its value becomes NetWareSAPUnitName. The "NetWare
    // name silent" case times out on it and still keeps every earlier value.
    agent.put("1.3.6.1.4.1.46712.8.64.4.2.1.7.10.19159104", "QT58_LAB");
}

// Strings start empty, and trays and memory start at -1. A value that read_back leaves untouched
// therefore differs from one that get_option sets to 0.
struct Refreshed {
    std::string sys_name, sys_location, rom, netware;
    std::int32_t trays = -1, memory = -1;
    bool hard_disk = false, duplex = false, manual_feed = false;
};

// One text pointer is reused for four keys, so each answer is copied into a std::string before the
// next get_option call changes the pointer.
Refreshed read_back(const CJOVDevCommOption& option) {
    Refreshed out;
    const char* text = nullptr;
    option.get_option("SysName", &text, 0);
    out.sys_name = text;
    option.get_option("SysLocation", &text, 0);
    out.sys_location = text;
    option.get_option("PrinterRomVersion", &text, 0);
    out.rom = text;
    option.get_option("NetWareSAPUnitName", &text, 0);
    out.netware = text;
    option.get_option("NumberOfInputTray", &out.trays, 0);
    option.get_option("MemorySizeInKByte", &out.memory, 0);
    option.get_option("HardDisk", &out.hard_disk, 0);
    option.get_option("DuplexModule", &out.duplex, 0);
    option.get_option("InTrayMSI", &out.manual_feed, 0);
    return out;
}

// Callers that pass only the option bind to kPrinter over IPv4.
std::int32_t bind(TestOption& option, const char* address = kPrinter, P::EProtocol protocol = P::IPv4) {
    return option.Init(protocol, address, nullptr, 1000, 0, 0);
}

// The small printer on the scripted network and an option object for it.
class DevCommOptionTest : public ::testing::Test {
protected:
    // Each test gets a freshly filled table, because gtest builds a new fixture for every TEST_F.
    void SetUp() override { fill_printer(agent); }
    void bind_and_refresh() {
        ASSERT_EQ(bind(option), kOk);
        ASSERT_EQ(option.refresh_options(), kOk);
    }

    // Members are built in the order they are declared. The network must exist before the agent is
    // built with it, and the option is built last.
    FakeNetwork network;
    TableAgent agent{network};
    TestOption option;
};
}  // namespace

TEST_F(DevCommOptionTest, RefreshReadsEveryStepInOrder) {
    bind_and_refresh();

    const Refreshed got = read_back(option);
    EXPECT_EQ(got.sys_name, "QT58-LAB");
    EXPECT_EQ(got.sys_location, "Lab");
    EXPECT_EQ(got.rom, "Printer Controller v2.14.3 - Processor");
    EXPECT_EQ(got.netware, "QT58_LAB");
    EXPECT_EQ(got.trays, 1);
    EXPECT_EQ(got.memory, 2048);
    EXPECT_TRUE(got.hard_disk && got.duplex && got.manual_feed);
    EXPECT_TRUE(option.offset_stacking());
    EXPECT_FALSE(option.last_output_not_center());  // "Center Tray" is the centre tray, whatever the case
    // The first request of each step names the objects in the order of the steps.
    std::vector<std::string> firsts;
    // Requests are merged into steps. A request opens a new step only when its first OID does not
    // start with the previous step's first OID (rfind at 0 is a prefix test). For example, a walk
    // request for 1.3.6.1.2.1.25.3.2.1.1.1 stays in the step begun by 1.3.6.1.2.1.25.3.2.1.1.
    for (const Request& request : agent.requests) {
        if (firsts.empty() || request.oids.front().rfind(firsts.back(), 0) != 0) {
            firsts.push_back(request.oids.front());
        }
    }
    const std::vector<std::string> expected_starts = {
        "1.3.6.1.2.1.1.5.0",      "1.3.6.1.2.1.1.6.0",       "1.3.6.1.2.1.25.3.2.1.1",
        "1.3.6.1.2.1.43.8.2.1.2", "1.3.6.1.2.1.43.9.2.1.2",  "1.3.6.1.2.1.25.2.2.0",
        "1.3.6.1.2.1.25.2.3.1.1", "1.3.6.1.2.1.43.13.4.1.9", "1.3.6.1.4.1.46712.8.64.4.2.1.7.10.19159104",
    };
    ASSERT_GE(firsts.size(), expected_starts.size());
    // A walk can add more entries to firsts, such as another column, so the expected starts only
    // need to appear as an ordered subsequence. step moves forward on each match and must reach
    // the end.
    std::size_t step = 0;
    for (const std::string& first : firsts) {
        if (step < expected_starts.size() && first == expected_starts[step]) ++step;
    }
    EXPECT_EQ(step, expected_starts.size());
    // No community was set in this fixture test, so every request must carry "public".
    for (const Request& request : agent.requests) EXPECT_EQ(request.community, "public");
}

// A step that fails (the device silent) ends the refresh; a value of
// another type is read as -1 (or as its text) and the refresh goes on.
TEST(DevCommOption, AFailingStepEndsTheRefreshKeepingEarlierValues) {
    // Each boolean says whether that read-back value is expected to be non-empty or non-zero after
    // the refresh. For example, "sysLocation silent" keeps only the sysName.
    const struct {
        const char* what;
        const char* silent;                // requests under it time out
        std::pair<const char*, int> garbled;  // or: this object answers with another type
        std::int32_t result;
        bool sys_name, sys_location, rom, trays, memory, hard_disk, netware;
        const char* logged;  // a line that must be logged, or null for none
    } cases[] = {
        {"sysName silent", "1.3.6.1.2.1.1.5", {}, kErrTimeout, 0, 0, 0, 0, 0, 0, 0, nullptr},
        {"sysLocation silent", "1.3.6.1.2.1.1.6", {}, kErrTimeout, 1, 0, 0, 0, 0, 0, 0, nullptr},
        {"device table silent", "1.3.6.1.2.1.25.3.2", {}, kErrTimeout, 1, 1, 0, 0, 0, 0, 0,
         "pGetData->get_data(): result -203"},
        {"input trays silent", "1.3.6.1.2.1.43.8", {}, kErrTimeout, 1, 1, 1, 0, 0, 0, 0,
         "pGetData->get_data()"},
        {"memory silent", "1.3.6.1.2.1.25.2.2", {}, kErrTimeout, 1, 1, 1, 1, 0, 0, 0, "pGetData->get_data()"},
        {"NetWare name silent", "1.3.6.1.4.1.46712", {}, kErrTimeout, 1, 1, 1, 1, 1, 1, 0,
         "pGetData->get_data()"},
        {"memory as a text (reads -1)", nullptr, {"1.3.6.1.2.1.25.2.2.0", pms_tag::kOctetString}, kOk, 1, 1, 1,
         1, 1, 1, 1, nullptr},
        {"tray type as a text", nullptr, {"1.3.6.1.2.1.43.8.2.1.2.1.1", pms_tag::kOctetString}, kOk, 1, 1, 1, 1,
         1, 1, 1, nullptr},
        {"device index as NULL", nullptr, {"1.3.6.1.2.1.25.3.2.1.1.102", pms_tag::kNull}, kOk, 1, 1, 1, 1, 1, 1,
         1, nullptr},
        {"storage type as a number", nullptr, {"1.3.6.1.2.1.25.2.3.1.2.1", pms_tag::kInteger}, kOk, 1, 1, 1, 1,
         1, 0, 1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeNetwork network;
        TableAgent agent(network);
        fill_printer(agent);
        // A silent prefix makes every request under it time out. That ends the refresh with
        // kErrTimeout at that step.
        if (c.silent != nullptr) agent.silent_under(c.silent);
        // The garbled object is overwritten with the value "1" of another type. The refresh must
        // still return kOk.
        if (c.garbled.first != nullptr) agent.put(c.garbled.first, "1", c.garbled.second);
        LogCapture log;
        TestOption option;
        ASSERT_EQ(bind(option), kOk);
        EXPECT_EQ(option.refresh_options(), c.result);
        const Refreshed got = read_back(option);
        EXPECT_EQ(got.sys_name.empty(), !c.sys_name);
        EXPECT_EQ(got.sys_location.empty(), !c.sys_location);
        EXPECT_EQ(got.rom.empty(), !c.rom);
        EXPECT_EQ(got.trays != 0, c.trays);
        EXPECT_EQ(got.memory != 0, c.memory);
        EXPECT_EQ(got.hard_disk, c.hard_disk);
        EXPECT_EQ(got.netware.empty(), !c.netware);
        // When no line is expected, no "pGetData->" line may appear at all. So a failure at
        // sysName or sysLocation logs nothing of that kind.
        if (c.logged != nullptr) {
            EXPECT_TRUE(log.contains(c.logged));
        } else {
            EXPECT_FALSE(log.contains("pGetData->"));
        }
    }
}

TEST(DevCommOption, ATableThatNeverEndsStopsWithBoundedMemory) {
    FakeNetwork network;
    TableAgent agent(network);
    fill_printer(agent);
    agent.endless_under("1.3.6.1.2.1.25.3.2.1");
    TestOption option;
    ASSERT_EQ(bind(option), kOk);
    // The count is taken after Init, so only the requests of the endless walk are measured against
    // kMaxTableRows plus one.
    const std::size_t before = network.sent().size();
    EXPECT_EQ(option.refresh_hrdevice_table(), kOk);
    EXPECT_EQ(option.devices(), 50);  // the rows kept; the walk stops at its limit
    EXPECT_LE(network.sent().size() - before, tolv::plugin::kMaxTableRows + 1);
}

TEST(DevCommOption, InitChecksItsArgumentsWithoutTraffic) {
    // Sixty-three characters are accepted, while the 64-character address in the cases is refused.
    // The cast to 3 is a protocol value outside the named ones.
    const std::string longest(63, '1');
    const struct {
        const char* address;
        P::EProtocol protocol;
        std::int32_t result;
    } cases[] = {
        {nullptr, P::IPv4, kErrBadArgument},
        {"10.0.0.7", P::Unspecified, kErrBadArgument},
        {"10.0.0.7", static_cast<P::EProtocol>(3), kErrBadArgument},
        {"0123456789012345678901234567890123456789012345678901234567890123", P::IPv4, kErrBadArgument},
        {longest.c_str(), P::IPv4, kOk},  // fits: Init itself does not parse it
        {"10.0.0.7", P::IPX, kOk},
    };
    for (const auto& c : cases) {
        FakeNetwork network;
        TestOption option;
        EXPECT_EQ(option.Init(c.protocol, c.address, nullptr, 1000, 0, 0), c.result) << (c.address ? c.address : "null");
        // Refused and accepted calls alike send nothing, so Init only checks and stores its
        // arguments.
        EXPECT_TRUE(network.sent().empty());
    }
}

TEST(DevCommOption, RequestsGoToThePortOfTheProtocolWithTheCommunitySet) {
    const struct {
        const char* address;
        P::EProtocol protocol;
        std::uint16_t port;
    } cases[] = {{"10.0.0.7", P::IPv4, 161}, {"fe80::7", P::IPv6, 161}, {"00000001:00c0ffee0001", P::IPX, 36879}};
    for (const auto& c : cases) {
        FakeNetwork network;
        TableAgent agent(network, {{"1.3.6.1.2.1.1.5.0", "name"}});
        TestOption option;
        option.SetCommunityStr("sesame");
        ASSERT_EQ(bind(option, c.address, c.protocol), kOk);
        // The agent holds only sysName, so the result is ignored here. Only the first request's
        // port and community are checked.
        option.refresh_options();
        ASSERT_FALSE(network.sent().empty()) << c.address;
        EXPECT_EQ(network.sent().front().port, c.port) << c.address;
        EXPECT_EQ(agent.requests.front().community, "sesame");
    }
}

// Every call in the table runs while the array is initialised, before the loop. The loop only
// compares the stored results.
TEST_F(DevCommOptionTest, GetOptionChecksKeysIndexesAndPointers) {
    bind_and_refresh();

    bool flag = false;
    std::int32_t number = 0;
    std::uint32_t unsigned_number = 0;
    const char* text = nullptr;
    const struct {
        const char* what;
        std::int32_t got, expected;
    } cases[] = {
        {"null key (bool)", option.get_option(nullptr, &flag, 0), kErrBadArgument},
        {"null value (bool)", option.get_option("Scanner", static_cast<bool*>(nullptr), 0), kErrBadArgument},
        {"null key (long)", option.get_option(nullptr, &number, 0), kErrBadArgument},
        {"null value (text)", option.get_option("SysName", static_cast<const char**>(nullptr), 0),
         kErrBadArgument},
        {"null value (unsigned)", option.get_option("x", static_cast<std::uint32_t*>(nullptr), 0),
         kErrBadArgument},
        {"unknown key", option.get_option("Stapler", &flag, 0), kErrNotSupported},
        {"key in another case", option.get_option("scanner", &flag, 0), kErrNotSupported},
        {"key of another variant", option.get_option("SysName", &number, 0), kErrNotSupported},
        {"unsigned variant knows no key", option.get_option("NumberOfInputTray", &unsigned_number, 0),
         kErrNotSupported},
        {"index -1", option.get_option("InputTrayType", &number, -1), kErrIndexRange},
        {"index = count", option.get_option("InputTrayIndex", &number, 1), kErrIndexRange},
        {"text index = count", option.get_option("InputTrayName", &text, 1), kErrIndexRange},
        {"boolean ignores the index", option.get_option("Scanner", &flag, 99), kOk},
        {"non-indexed ignores the index", option.get_option("SysName", &text, -5), kOk},
    };
    // From these cases: a key in another case or through another overload is unknown, and a
    // negative index or one equal to the count is out of range. Boolean and non-indexed keys
    // accept any index, even 99 or -5.
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

// Only a description of the form "Printer Controller vX.Y.Z - Processor" gives a version. Any
// other form returns kErrPlatform, leaves all three parts at 0 and logs the format line.
TEST(DevCommOption, RomVersionParsesOnlyTheControllerForm) {
    const struct {
        const char* descr;
        std::int32_t result;
        std::int32_t major, minor, patch;
    } cases[] = {
        {"Printer Controller v2.14.3 - Processor", kOk, 2, 14, 3},
        {"Printer Controller v10.0.255 - Processor", kOk, 10, 0, 255},
        {"Printer Controller 2.14.3", kErrPlatform, 0, 0, 0},
        {"", kErrPlatform, 0, 0, 0},
    };
    for (const auto& c : cases) {
        FakeNetwork network;
        TableAgent agent(network);
        // The table has one device, with index 1. So has_device_index is true for 1 and false for
        // 2.
        agent.put("1.3.6.1.2.1.25.3.2.1.1.1", "1", pms_tag::kInteger);
        agent.put("1.3.6.1.2.1.25.3.2.1.3.1", c.descr);
        agent.put("1.3.6.1.2.1.25.3.2.1.5.1", "2", pms_tag::kInteger);
        LogCapture log;
        TestOption option;
        ASSERT_EQ(bind(option), kOk);
        // The walk runs first because it is what puts the description into the option;
        // parse_version_value takes no argument and reads that stored text.
        ASSERT_EQ(option.refresh_hrdevice_table(), kOk);
        EXPECT_TRUE(option.has_device_index(1));
        EXPECT_FALSE(option.has_device_index(2));
        EXPECT_EQ(option.parse_version_value(), c.result) << c.descr;
        EXPECT_EQ(option.rom(0), c.major);
        EXPECT_EQ(option.rom(1), c.minor);
        EXPECT_EQ(option.rom(2), c.patch);
        EXPECT_EQ(log.contains("invalid PrinterROMVersion format"), c.result != kOk);
    }
}

TEST_F(DevCommOptionTest, CopiesCarryEveryValue) {
    option.SetCommunityStr("sesame");
    bind_and_refresh();
    // Both copy construction and copy assignment are checked against the original's read-back
    // values and its tray name.
    TestOption copy(option);
    TestOption assigned;
    assigned = option;
    for (const TestOption* other : {&copy, &assigned}) {
        const Refreshed a = read_back(option);
        const Refreshed b = read_back(*other);
        EXPECT_EQ(a.sys_name, b.sys_name);
        EXPECT_EQ(a.rom, b.rom);
        EXPECT_EQ(a.trays, b.trays);
        EXPECT_EQ(a.memory, b.memory);
        const char* name = nullptr;
        other->get_option("InputTrayName", &name, 0);
        EXPECT_STREQ(name, "text 13");
    }
    // A copy sends like the original: same device, same community.
    agent.requests.clear();
    ASSERT_EQ(copy.refresh_options(), kOk);
    EXPECT_EQ(agent.requests.front().community, "sesame");
}

TEST(LumoNXAIOOption, AnAddressOfAnotherProtocolIsRefusedWithoutTraffic) {
    FakeNetwork network;
    CJOVLumoNXAIOOption option;
    // An IPv6 text given for IPv4, or an IPv4 text given for IPv6, is refused before anything is
    // sent.
    EXPECT_EQ(option.Init(P::IPv4, "fe80::7", nullptr, 1000, 0, 0), kErrBadArgument);
    EXPECT_EQ(option.Init(P::IPv6, "10.0.0.7", nullptr, 1000, 0, 0), kErrBadArgument);
    EXPECT_TRUE(network.sent().empty());
    EXPECT_FALSE(option.is_supported_OID("1"));
    EXPECT_TRUE(option.is_supported_OID(""));
    const char* text = nullptr;
    EXPECT_EQ(option.get_option(nullptr, &text, 0), kErrBadArgument);
    // SysName is answered with an empty text, and kOk, even though this object was never bound or
    // refreshed.
    EXPECT_EQ(option.get_option("SysName", &text, 0), kOk);
    EXPECT_STREQ(text, "");
}
