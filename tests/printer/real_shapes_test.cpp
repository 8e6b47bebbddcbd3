// The plug-in against simulated printers shaped as real printers answer:
// qt58-sparse (objects and columns left out, sparse indexes, values of other
// types, short and long job identifiers), qt58-short (its MIB ends inside
// the supply table) and qt58-busy (2,000 jobs). Every table family reads
// every row the printer has.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "plugin/device_status.h"
#include "plugin/plugin_usm.h"
#include "tolvcomm/result_codes.h"
#include "tolvprobe/jov.h"
#include "tolvprobe/option.h"

using namespace tolv;
using namespace tolv::plugin;
using P = IPmcNetworkAddress;

namespace {
// Loopback addresses of the simulated printers the cases name.
constexpr const char* kSparse = "127.0.0.7";
constexpr const char* kShort = "127.0.0.8";
constexpr const char* kBusy = "127.0.0.9";

// Binds a device status object straight through the plug-in class with default community settings;
// each test or case builds its own.
struct Status {
    explicit Status(const char* address) {
        usm.set_settings(0, JOVUSMSettings{});
        EXPECT_EQ(status.init(P::IPv4, address, &usm, 2000, 1, 0), kOk);
    }
    CJOVPluginUSM usm;
    CJOVDeviceStatus status;
};

// One line per record of a table family, for comparing whole tables.
template <class Record>
std::vector<std::string> lines(CJOVDeviceStatus& status, std::int32_t count,
                               std::int32_t (CJOVDeviceStatus::*copy)(std::int32_t, Record*) const,
                               const std::function<std::string(const Record&)>& line) {
    // Every copy is only an EXPECT, so a failing row still gives a line and the whole table is
    // still compared.
    std::vector<std::string> out;
    for (std::int32_t i = 0; i < count; ++i) {
        Record record{};
        EXPECT_EQ((status.*copy)(i, &record), kOk);
        out.push_back(line(record));
    }
    return out;
}

std::string n(std::int32_t value) { return std::to_string(value); }
}  // namespace

// Each case pairs a count call with a reader that receives the count. Cases for absent tables make
// one placeholder per counted row, so a wrong non-zero count shows up as extra placeholder lines.
TEST(RealShapes, EveryTableFamilyReadsEveryRow) {
    using Lines = std::vector<std::string>;
    const struct {
        const char* what;
        const char* printer;
        std::function<std::int32_t(CJOVDeviceStatus&, std::int32_t*)> count;
        std::function<Lines(CJOVDeviceStatus&, std::int32_t)> read;
        Lines expected;
    } cases[] = {
        {"storage, indexes 1 to 11 and 15 to 18; a size as Gauge32", kSparse,
         [](CJOVDeviceStatus& s, std::int32_t* c) { return s.storage_count(c); },
         [](CJOVDeviceStatus& s, std::int32_t c) {
             Lines all = lines<JOVStorageInfo>(s, c, &CJOVDeviceStatus::storage, [](const JOVStorageInfo& r) {
                 return n(r.type) + " " + n(r.allocationUnits) + " " + n(r.size) + " " + r.description;
             });
             // Indexes 1 to 11 fill positions 0 to 10, so position 11 is index 15, 12 is 16 and 14
             // is 18. at() throws if fewer rows came back, and the test fails.
             return Lines{all.at(0), all.at(11), all.at(12), all.at(14)};
         },
         {"2 1024 4096 Memory pool 1", "4 1024 61440 Internal hard disk", "2 1024 65536 Memory pool 16",
          "2 1024 73728 Memory pool 18"}},
        {"storage without hrStorageType", kShort,
         [](CJOVDeviceStatus& s, std::int32_t* c) { return s.storage_count(c); },
         [](CJOVDeviceStatus& s, std::int32_t c) {
             return lines<JOVStorageInfo>(s, c, &CJOVDeviceStatus::storage, [](const JOVStorageInfo& r) {
                 return n(r.type) + " " + n(r.size) + " " + r.description;
             });
         },
         Lines{}},  // the table's first column is hrStorageType
        {"devices 1, 3 to 9, 21, 25 without hrDeviceStatus", kSparse,
         [](CJOVDeviceStatus& s, std::int32_t* c) { return s.device_count(c); },
         [](CJOVDeviceStatus& s, std::int32_t c) {
             // hrDeviceStatus is absent, so every row's status is -1.
             Lines all = lines<JOVDeviceInfo>(s, c, &CJOVDeviceStatus::device, [](const JOVDeviceInfo& r) {
                 return n(r.type) + " " + n(r.status) + " " + r.description;
             });
             // Ten devices have indexes 1, 3 to 9, 21 and 25, so position 9 is index 25.
             return Lines{all.at(0), all.at(1), all.at(9)};
         },
         {"3 -1 Printer Controller v2.14.3 - Processor", "5 -1 Ventra QT58 print engine", "1 -1 Wi-Fi module"}},
        {"input trays 1, 2, 3, 5: status, model and media columns left out, odd types", kSparse,
         [](CJOVDeviceStatus& s, std::int32_t* c) { return s.input_tray_count(c); },
         [](CJOVDeviceStatus& s, std::int32_t c) {
             // Left-out columns give -1 for numbers and empty strings for texts. The fourth name
             // keeps its newline as the printer sent it.
             return lines<JOVInputTrayInfo>(s, c, &CJOVDeviceStatus::input_tray, [](const JOVInputTrayInfo& r) {
                 return n(r.type) + " " + n(r.mediaDimFeedDirChosen) + " " + n(r.maxCapacity) + " " +
                        n(r.currentLevel) + " " + n(r.status) + " [" + r.name + "][" + r.description + "][" +
                        r.mediaColor + "]";
             });
         },
         {"4 297000 100 60 -1 [Bypass][][]", "3 210000 550 -3 -1 [\xE3\x83\x88\xE3\x83\xAC\xE3\x82\xA4 1][][]",
          "3 210000 550 -1 -1 [Tray 2][][]", "3 -1 2000 0 -1 [Tray 4\nLarge capacity][][]"}},
        {"input trays without prtInputType: none", kShort,
         [](CJOVDeviceStatus& s, std::int32_t* c) { return s.input_tray_count(c); },
         [](CJOVDeviceStatus&, std::int32_t c) { return Lines(static_cast<std::size_t>(c), "tray"); }, Lines{}},
        {"no output tray table", kSparse,
         [](CJOVDeviceStatus& s, std::int32_t* c) { return s.output_tray_count(c); },
         [](CJOVDeviceStatus&, std::int32_t c) { return Lines(static_cast<std::size_t>(c), "tray"); }, Lines{}},
        {"no alert table", kSparse, [](CJOVDeviceStatus& s, std::int32_t* c) { return s.alert_count(c); },
         [](CJOVDeviceStatus&, std::int32_t c) { return Lines(static_cast<std::size_t>(c), "alert"); }, Lines{}},
        {"toner: the type-3 rows among indexes 2 to 31; no supply unit column", kSparse,
         [](CJOVDeviceStatus& s, std::int32_t* c) { return s.toner_count(c); },
         [](CJOVDeviceStatus& s, std::int32_t c) {
             // Only the type-3 supply rows are counted as toner. The supply unit column is absent,
             // so supplyUnit is -1.
             return lines<JOVTonerInfo>(s, c, &CJOVDeviceStatus::toner, [](const JOVTonerInfo& r) {
                 return n(r.supplyUnit) + " " + n(r.maxCapacity) + " " + n(r.level) + " " + r.description;
             });
         },
         {"-1 6000 -3 Cyan Toner", "-1 6000 -2 Magenta Toner", "-1 6000 300 Yellow Toner"}},
        {"toner at the end of the MIB, without descriptions", kShort,
         [](CJOVDeviceStatus& s, std::int32_t* c) { return s.toner_count(c); },
         [](CJOVDeviceStatus& s, std::int32_t c) {
             return lines<JOVTonerInfo>(s, c, &CJOVDeviceStatus::toner, [](const JOVTonerInfo& r) {
                 return n(r.supplyUnit) + " " + n(r.maxCapacity) + " " + n(r.level) + " [" + r.description + "]";
             });
         },
         {"-1 100 80 []", "-1 100 20 []"}},
        {"jobs: short and long identifiers, a type as text, a value as Gauge32, a column left out", kSparse,
         [](CJOVDeviceStatus& s, std::int32_t* c) { return s.job_count(0, c); },
         [](CJOVDeviceStatus& s, std::int32_t c) {
             // Rows come in the order the printer lists them, not sorted by identifier: SPARSE06
             // comes before SPARSE05. The row without a reason column has an empty text3 where the
             // others have "None".
             return lines<JOVJobInfo>(s, c, &CJOVDeviceStatus::job, [](const JOVJobInfo& r) {
                 return std::string(r.jobId) + " " + n(r.type) + " " + n(r.value) + " [" + r.text3 + "] " + r.name;
             });
         },
         {"JB-7 1 1 [None] Short identifier", "SPARSE01 1 1 [None] First job", "SPARSE02 -1 1 [None] Type as text",
          "SPARSE03 1 77 [None] Value as Gauge32", "SPARSE04 17 1 [] No reason column",
          "SPARSE06 1 1 [None] Last job", "SPARSE05 1 1 [None] Long identifier"}},
    };
    // Each case binds a fresh Status, so nothing read for one case feeds the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Status s(c.printer);
        std::int32_t count = -1;
        ASSERT_EQ(c.count(s.status, &count), kOk);
        EXPECT_EQ(c.read(s.status, count), c.expected);
    }
}

TEST(RealShapes, PrinterInfoNeedsTheStatusColumn) {
    // hrPrinterStatus names the rows of hrPrinterTable: without it the error
    // state has no row to be read from.
    Status s(kSparse);
    JOVPrinterInfo info{};
    // Status is preset to 99, so the check shows that the call wrote 0 rather than leaving the
    // field alone.
    info.status = 99;
    ASSERT_EQ(s.status.printer_info(&info), kOk);
    EXPECT_EQ(info.status, 0);
    EXPECT_EQ(std::memcmp(info.errorState, "\0\0\0\0", 4), 0);
}

TEST(RealShapes, OptionsOfAPrinterThatLacksObjects) {
    // address == kSparse compares pointers. It holds only because address is taken from the same
    // constants.
    for (const char* address : {kSparse, kShort}) {
        SCOPED_TRACE(address);
        CJOVPluginUSM usm;
        usm.set_settings(0, JOVUSMSettings{});
        CJOVLumoNXAIOOption option;
        ASSERT_EQ(option.Init(P::IPv4, address, &usm, 2000, 1, 0), kOk);
        ASSERT_EQ(option.refresh_options(), kOk);
        const char* text = nullptr;
        std::int32_t number = 0;
        bool flag = false;
        ASSERT_EQ(option.get_option("SysName", &text, 0), kOk);
        EXPECT_STREQ(text, address == kSparse ? "" : "QT58-SHORT");
        ASSERT_EQ(option.get_option("NetWareSAPUnitName", &text, 0), kOk);
        EXPECT_STREQ(text, "");
        ASSERT_EQ(option.get_option("MemorySizeInKByte", &number, 0), kOk);
        // -1 marks that the printer has no hrMemorySize.
        EXPECT_EQ(number, -1);  // no hrMemorySize
        ASSERT_EQ(option.get_option("PrinterRomVersion", &text, 0), kOk);
        EXPECT_STREQ(text, "Printer Controller v2.14.3 - Processor");
        ASSERT_EQ(option.get_option("HardDisk", &flag, 0), kOk);
        // The sparse printer has a hard disk and the short one does not.
        EXPECT_EQ(flag, address == kSparse);  // read after the steps that found nothing
        ASSERT_EQ(option.get_option("NumberOfInputTray", &number, 0), kOk);
        // The short printer has no prtInputType, so it reports no trays.
        EXPECT_EQ(number, address == kSparse ? 4 : 0);
    }
}

TEST(RealShapes, AJobWithAShortIdentifierIsCancelled) {
    Status s(kSparse);
    // The write community is set before any cancel.
    s.status.set_write_community("private");
    // Cancelling looks the job up by its identifier: JB-7 exists and is cancelled, JB-8 gives
    // kErrNotFound.
    EXPECT_EQ(s.status.cancel_job("JB-7"), kOk);
    EXPECT_EQ(s.status.cancel_job("JB-8"), kErrNotFound);
}

TEST(RealShapes, ALongJobTableIsReadWhole) {
    Status s(kBusy);
    std::int32_t count = 0;
    ASSERT_EQ(s.status.job_count(0, &count), kOk);
    EXPECT_EQ(count, 2000);
    JOVJobInfo last{};
    ASSERT_EQ(s.status.job(count - 1, &last), kOk);
    // rfind with position 0 only matches at the start, so this checks that the name begins with
    // "Batch job ".
    EXPECT_EQ(std::string(last.name).rfind("Batch job ", 0), 0u);
    EXPECT_LE(s.status.localised_text_requests(), 40u);  // each distinct text once
}

// The device objects keep the credentials they were bound with: a later
// discovery with other SNMPv3 settings must not change the user of the
// bound printer.
TEST(BoundCredentials, ADiscoveryWithOtherSettingsLeavesTheBoundDeviceAlone) {
    // SNMPv3 settings for the user the device is bound with. stranger copies them and changes only
    // the name and passphrases.
    JOVUSMSettings operator_user{};
    std::strcpy(operator_user.securityName, "operator");
    operator_user.securityLevel = 2;
    operator_user.authProtocol = 2;
    operator_user.privProtocol = 2;
    std::strcpy(operator_user.authPassphrase, "operator-auth-key");
    std::strcpy(operator_user.privPassphrase, "operator-priv-key");
    std::strcpy(operator_user.contextName, "public");
    JOVUSMSettings stranger = operator_user;
    std::strcpy(stranger.securityName, "stranger");
    std::strcpy(stranger.authPassphrase, "another-auth-key");
    std::strcpy(stranger.privPassphrase, "another-priv-key");

    void* handle = nullptr;
    ASSERT_EQ(JOVInit(&handle), kOk);
    // The printer is bound with the operator's credentials, and the toner count read then is kept
    // for comparison.
    ASSERT_EQ(JOVInitDeviceEx(handle, "127.0.0.2", 1, 2, operator_user, 4000, 1), kOk);
    std::int32_t before = -1;
    ASSERT_EQ(JOVGetNumberOfTonerInfo(handle, &before), kOk);
    std::int32_t found = -1;
    // The discovery's result code is ignored; only its count is checked.
    JOVFindDeviceSNMPEx(handle, "127.0.0.2", 1, 2, stranger, 1000, 0, &found);
    EXPECT_EQ(found, 0);  // the stranger is nobody's user
    std::int32_t after = -1;
    // Reading the same toner count after the discovery shows the bound device still uses the
    // operator's credentials.
    EXPECT_EQ(JOVGetNumberOfTonerInfo(handle, &after), kOk);
    EXPECT_EQ(after, before);
    JOVUnInit(handle);
}
