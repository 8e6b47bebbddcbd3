// The plug-in's extension for printers of any maker against the simulated
// other-vendor (a laser printer with the standard tables) and inkjet (an ink
// printer shaped as real ones answer), through the C API as a host calls it.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "tolvcomm/result_codes.h"
#include "tolvprobe/jov.h"

using namespace tolv;

namespace {
// Loopback addresses of the simulated printers; each case below expects the model text and tables
// that the simulator serves at that address.
constexpr const char* kQt58 = "127.0.0.2";
constexpr const char* kOtherVendor = "127.0.0.3";
constexpr const char* kInkjet = "127.0.0.10";
constexpr const char* kUtf16Laser = "127.0.0.41";

// Each Context opens its own handle and releases it when it leaves scope, so every case starts
// with no bound device and no search results. A failed JOVInit is only an EXPECT, so the test goes
// on and later calls report their own failures.
struct Context {
    Context() { EXPECT_EQ(JOVInit(&handle), kOk); }
    ~Context() { JOVUnInit(handle); }
    void* handle = nullptr;
};

// "address model" of every printer a search kept.
std::vector<std::string> found(void* handle) {
    std::vector<std::string> out;
    char address[64], model[64], reserved[64], object_id[64];
    // Rewinding first makes the walk start at the first kept printer, even if an earlier walk on
    // this handle moved the position.
    JOVFindResetPosition(handle);
    // The loop runs only while JOVGetDeviceNext returns exactly 1. Any other return, errors
    // included, ends the list, and that shows up only as missing entries when the vectors are
    // compared.
    while (JOVGetDeviceNext(handle, address, model, reserved, object_id) == 1) {
        out.push_back(std::string(address) + " " + model);
    }
    return out;
}

std::vector<std::string> supplies(void* handle) {
    // Starting at -1 means a call that writes nothing gives an empty loop, while the EXPECT still
    // reports the bad result code.
    std::int32_t count = -1;
    EXPECT_EQ(JOVGetNumberOfSupplyInfo(handle, &count), kOk);
    std::vector<std::string> out;
    for (std::int32_t i = 0; i < count; ++i) {
        JOVSupplyInfo supply{};
        EXPECT_EQ(JOVGetSupplyInfo(handle, i, &supply), kOk);
        // Type, class, maximum capacity, level and description are flattened into one line, so
        // whole supply tables compare as vectors of strings.
        out.push_back(std::to_string(supply.type) + " " + std::to_string(supply.supplyClass) + " " +
                      std::to_string(supply.maxCapacity) + " " + std::to_string(supply.level) + " " +
                      supply.description);
    }
    return out;
}
}  // namespace

// Each case searches its address twice on a fresh handle. The any-model search must keep the
// printer and report its description. The plain SNMP search counts the printer only if it is the
// supported model: 1 for qt58, 0 for the others.
TEST(AnyModel, ASearchKeepsEveryPrinterNamedByItsDescription) {
    const struct {
        const char* destination;
        std::vector<std::string> any_model;
        std::size_t supported_only;
    } cases[] = {
        {kOtherVendor, {"127.0.0.3 Corvid LX-200 laser printer"}, 0},
        {kInkjet, {"127.0.0.10 Halden IJ-7 colour inkjet"}, 0},
        {kQt58, {"127.0.0.2 Ventra QT58"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.destination);
        Context context;
        std::int32_t count = -1;
        ASSERT_EQ(JOVFindDeviceAnyModel(context.handle, c.destination, 1, 0, JOVUSMSettings{}, 500, 0, &count), kOk);
        EXPECT_EQ(found(context.handle), c.any_model);
        // The plain search runs on the same handle after found() has read the any-model results,
        // and only its count is checked.
        ASSERT_EQ(JOVFindDeviceSNMP(context.handle, c.destination, 1, 500, 0, &count), kOk);
        EXPECT_EQ(static_cast<std::size_t>(count), c.supported_only);
    }
}

TEST(AnyModel, ALaserPrinterOfAnotherMakerShowsItsStandardTables) {
    Context context;
    // The plain bind must fail because this printer is not the supported model. The any-model bind
    // that follows on the same handle then succeeds, so a refused bind leaves the handle usable.
    EXPECT_EQ(JOVInitDevice(context.handle, kOtherVendor, 1, 2000, 1), kErrBadArgument);  // still not the model
    ASSERT_EQ(JOVInitDeviceAnyModel(context.handle, kOtherVendor, 1, 0, JOVUSMSettings{}, 2000, 1), kOk);
    // This OID is the leading part of the other vendor's sysObjectID, which the any-model bind has
    // read and kept.
    EXPECT_EQ(JOVIsSupportedOID(context.handle, "1.3.6.1.4.1.32473.2.9"), 1);
    // The fuser's level -3 and the drum's class 3 come through as the printer sent them; the
    // supply table is not filtered by type.
    EXPECT_EQ(supplies(context.handle), (std::vector<std::string>{"21 3 6000 900 Black Toner Cartridge LX-21K",
                                                                   "9 3 30000 27000 Imaging Drum",
                                                                   "15 3 100000 -3 Fuser Unit"}));
    std::int32_t count = -1;
    EXPECT_EQ(JOVGetNumberOfTonerInfo(context.handle, &count), kOk);
    EXPECT_EQ(count, 0);  // the JOV toner records keep type 3 only
    EXPECT_EQ(JOVGetNumberOfInputTrayInfo(context.handle, &count), kOk);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(JOVGetNumberOfOutputTrayInfo(context.handle, &count), kOk);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(JOVGetNumberOfAlertInfo(context.handle, &count), kOk);
    EXPECT_EQ(count, 1);
    JOVPrinterInfo printer{};
    ASSERT_EQ(JOVGetPrinterInfo(context.handle, &printer), kOk);
    EXPECT_EQ(printer.status, 3);
    EXPECT_EQ(JOVGetNumberOfJobInfo(context.handle, 0, &count), kOk);
    EXPECT_EQ(count, 0);  // jobs are the supported model's vendor MIB
}

// The inkjet leaves out the first columns of its tables. The test expects rows to be found from
// the columns that remain, with each absent value reported as -1.
TEST(AnyModel, AnInkPrinterWithoutTheFirstColumnsStillHasItsRows) {
    Context context;
    ASSERT_EQ(JOVInitDeviceAnyModel(context.handle, kInkjet, 1, 0, JOVUSMSettings{}, 2000, 1), kOk);
    // Every ink row has class -1 because its class column is absent; the waste box reports -2 for
    // both capacity and level.
    EXPECT_EQ(supplies(context.handle),
              (std::vector<std::string>{"5 -1 100 45 Black ink", "5 -1 100 12 Cyan ink", "5 -1 100 -3 Magenta ink",
                                        "5 -1 100 70 Yellow ink", "8 -1 -2 -2 Ink waste box"}));
    std::int32_t count = -1;
    ASSERT_EQ(JOVGetNumberOfInputTrayInfo(context.handle, &count), kOk);
    ASSERT_EQ(count, 2);  // rows 1 and 3, though prtInputType is absent
    JOVInputTrayInfo tray{};
    // Index 1 is the second kept row, which is the printer's row 3. Its type is -1 because
    // prtInputType is absent.
    ASSERT_EQ(JOVGetInputTrayInfo(context.handle, 1, &tray), kOk);
    EXPECT_EQ(tray.type, -1);
    EXPECT_EQ(tray.maxCapacity, 20);
    EXPECT_STREQ(tray.name, "Photo tray");
    JOVPrinterInfo printer{};
    ASSERT_EQ(JOVGetPrinterInfo(context.handle, &printer), kOk);
    EXPECT_EQ(printer.status, -1);  // no hrPrinterStatus
    EXPECT_EQ(std::memcmp(printer.errorState, "\x40\x00\x00\x00", 4), 0);  // no paper

    // Bound the plain way, the same printer is refused.
    EXPECT_EQ(JOVInitDevice(context.handle, kInkjet, 1, 2000, 1), kErrBadArgument);
}

// Its texts in UTF-16 hold zero octets: a record's field ends at the first,
// the text comes whole beside it, as the printer sent it.
TEST(AnyModel, APrinterInUtf16GivesItsTextsWhole) {
    using namespace std::string_literals;
    Context context;
    ASSERT_EQ(JOVInitDeviceAnyModel(context.handle, kUtf16Laser, 1, 0, JOVUSMSettings{}, 2000, 1), kOk);
    std::int32_t charset = 0;
    ASSERT_EQ(JOVGetCharSet(context.handle, 0, &charset), kOk);
    // The printer's character set is compared as the number the call reports.
    EXPECT_EQ(charset, 1015);
    std::int32_t count = -1;
    ASSERT_EQ(JOVGetNumberOfInputTrayInfo(context.handle, &count), kOk);
    ASSERT_EQ(count, 2);
    const std::string tray_1 = "\x30\xC8\x30\xEC\x30\xA4\x00\x20\x00\x31"s;  // "トレイ 1", big-endian
    JOVInputTrayInfo tray{};
    ASSERT_EQ(JOVGetInputTrayInfo(context.handle, 0, &tray), kOk);
    // tray.name is a C string, so std::string stops at the first zero octet. In tray_1 the seventh
    // octet is zero, so the record's field holds exactly the first six octets.
    EXPECT_EQ(std::string(tray.name), tray_1.substr(0, 6));
    char octets[64];
    std::int32_t length = 0;
    // The field is named by table, row and its offset inside the record struct. The call writes
    // the full text together with its length, so zero octets survive; here the 64-octet buffer
    // receives the 10 octets.
    ASSERT_EQ(JOVGetRecordText(context.handle, JOV_TABLE_INPUT_TRAY, 0, offsetof(JOVInputTrayInfo, name), octets,
                               sizeof octets, &length),
              kOk);
    // The stored length is used rather than strlen, since the text holds zero octets.
    EXPECT_EQ(std::string(octets, static_cast<std::size_t>(length)), tray_1);

    // Its serial number begins with a zero octet: the record's field is
    // empty, yet the printer gave one.
    JOVIdentityInfo identity{};
    ASSERT_EQ(JOVGetIdentityInfo(context.handle, &identity), kOk);
    EXPECT_STREQ(identity.serialNumber, "");
    ASSERT_EQ(JOVGetRecordText(context.handle, JOV_TABLE_IDENTITY, 0, offsetof(JOVIdentityInfo, serialNumber),
                               octets, sizeof octets, &length),
              kOk);
    // The octal form \000 is written before a digit because \0 followed by a digit would be read
    // as a longer octal escape. The expected text is 11 pairs, 22 octets.
    EXPECT_EQ(std::string(octets, static_cast<std::size_t>(length)), "\0L\0X\0003\0J\0-\0000\0000\0000\0000\0004\0002"s);
    ASSERT_EQ(JOVGetRecordText(context.handle, JOV_TABLE_IDENTITY, 0, offsetof(JOVIdentityInfo, model), octets,
                               sizeof octets, &length),
              kOk);
    // Fourteen characters at two octets each gives 28.
    EXPECT_EQ(length, 28);  // "Corvid LX-300J", the printer device's
    ASSERT_EQ(JOVGetNumberOfAlertDetailInfo(context.handle, &count), kOk);
    ASSERT_EQ(count, 3);
    // Row 1 is the second of the three alert details.
    ASSERT_EQ(JOVGetRecordText(context.handle, JOV_TABLE_ALERT_DETAIL, 1, offsetof(JOVAlertDetailInfo, description),
                               octets, sizeof octets, &length),
              kOk);
    EXPECT_EQ(std::string(octets, static_cast<std::size_t>(length)), "\x75\x28\x7D\x19\xD8\x00\x52\x07\x30\x8C"s);
}

