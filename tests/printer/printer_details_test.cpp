// The plug-in's extension for those who look after printers (identity,
// page counters, supply colours, alert details) through the C API, against
// printers that give all of it (colour-laser, qt58) and one that gives
// little (inkjet: no sysName, serial number, counters, colorants or alerts).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tolvcomm/result_codes.h"
#include "tolvprobe/jov.h"

using namespace tolv;

namespace {
// Loopback addresses of the simulated printers that hold the expected data below.
constexpr const char* kQt58 = "127.0.0.2";
constexpr const char* kInkjet = "127.0.0.10";
constexpr const char* kColourLaser = "127.0.0.21";

// The any-model bind lets supported and unsupported printers alike bind. Failures here are
// EXPECTs, so the test goes on and the reads below report them.
struct Bound {
    explicit Bound(const char* address) {
        EXPECT_EQ(JOVInit(&handle), kOk);
        EXPECT_EQ(JOVInitDeviceAnyModel(handle, address, 1, 0, JOVUSMSettings{}, 2000, 1), kOk);
    }
    ~Bound() { JOVUnInit(handle); }
    void* handle = nullptr;
};

std::vector<std::string> marker_lines(void* handle) {
    std::int32_t count = -1;
    EXPECT_EQ(JOVGetNumberOfMarkerInfo(handle, &count), kOk);
    std::vector<std::string> out;
    for (std::int32_t i = 0; i < count; ++i) {
        JOVMarkerInfo m{};
        EXPECT_EQ(JOVGetMarkerInfo(handle, i, &m), kOk);
        // counts is a bit set: bit 1 marks lifeCount as valid, bit 2 marks powerOnCount as valid.
        // A clear bit prints "-", as in colour-laser's second row "life 40321 on -".
        out.push_back(std::to_string(m.markerIndex) + " unit " + std::to_string(m.counterUnit) + " life " +
                      (m.counts & 1 ? std::to_string(m.lifeCount) : "-") + " on " +
                      (m.counts & 2 ? std::to_string(m.powerOnCount) : "-"));
    }
    JOVMarkerInfo past{};
    // One past the last row must give kErrIndexRange. For the inkjet the count is 0, so index 0
    // itself is out of range.
    EXPECT_EQ(JOVGetMarkerInfo(handle, count, &past), kErrIndexRange);
    return out;
}

std::vector<std::string> colour_lines(void* handle) {
    std::int32_t count = -1;
    EXPECT_EQ(JOVGetNumberOfSupplyInfo(handle, &count), kOk);
    std::vector<std::string> out;
    for (std::int32_t i = 0; i < count; ++i) {
        JOVSupplyInfo supply{};
        JOVSupplyDetailInfo detail{};
        EXPECT_EQ(JOVGetSupplyInfo(handle, i, &supply), kOk);
        EXPECT_EQ(JOVGetSupplyDetailInfo(handle, i, &detail), kOk);
        // Only supplies with a non-empty colorant give a line, so a printer without colorants
        // gives none, even if it has supplies. Supply and detail share the index i.
        if (detail.colorant[0] != '\0') out.push_back(std::string(supply.description) + ": " + detail.colorant);
    }
    JOVSupplyDetailInfo past{};
    EXPECT_EQ(JOVGetSupplyDetailInfo(handle, count, &past), kErrIndexRange);
    return out;
}

std::vector<std::string> alert_lines(void* handle) {
    std::int32_t count = -1;
    EXPECT_EQ(JOVGetNumberOfAlertDetailInfo(handle, &count), kOk);
    std::vector<std::string> out;
    for (std::int32_t i = 0; i < count; ++i) {
        JOVAlertDetailInfo a{};
        EXPECT_EQ(JOVGetAlertDetailInfo(handle, i, &a), kOk);
        // groupIndex prints as -1 where the printer gives none, as in "group 5/-1".
        out.push_back(std::to_string(a.alertIndex) + " sev " + std::to_string(a.severityLevel) + " training " +
                      std::to_string(a.trainingLevel) + " group " + std::to_string(a.group) + "/" +
                      std::to_string(a.groupIndex) + " code " + std::to_string(a.code) + " at " +
                      std::to_string(a.time) + " " + a.description);
    }
    return out;
}
}  // namespace

// Each case lists identity, counters, colours and alert details for one printer. The inkjet
// expects empty strings for its absent texts and empty lists for its absent tables.
TEST(PrinterDetails, IdentityCountersColoursAndAlerts) {
    const struct {
        const char* address;
        std::vector<std::string> identity;  // name, model, serial, firmware, contact, up time
        std::vector<std::string> markers;
        std::vector<std::string> colours;
        std::vector<std::string> alerts;
    } cases[] = {
        {kColourLaser,
         {"CX410-FINANCE", "Corvid CX-410", "CX4-7781-0042", "CX410.2.7.1", "Finance office", "30000"},
         {"1 unit 7 life 123456 on 789", "2 unit 8 life 40321 on -"},
         // The colour comes from the colorant table, not from the row number.
         {"Black Cartridge CX-4K: black", "Cyan Cartridge CX-4C: cyan", "Magenta Cartridge CX-4M: magenta",
          "Yellow Cartridge CX-4Y: yellow"},
         {"1 sev 3 training 3 group 11/4 code 1101 at 8600100 Yellow cartridge empty. Replace it.",
          "2 sev 4 training 4 group 11/5 code 1107 at 8600200 Waste toner box nearly full",
          "3 sev 4 training 3 group 6/1 code 3 at 8600300 Front cover open",
          "5 sev 1 training 6 group 5/-1 code 503 at 8600500 Powered up"}},
        {kQt58,
         {"QT58-3F-EAST", "Ventra QT58 print engine", "QT58-00786", "2.14.3", "print-support@example.invalid", "8640000"},
         {"1 unit 7 life 254310 on 1210"},
         {"Black Toner (K): black", "Cyan Toner (C): cyan", "Magenta Toner (M): magenta",
          "Yellow Toner (Y): yellow"},
         {"1 sev 4 training 3 group 11/4 code 1104 at 8600100 Yellow toner is low",
          "2 sev 3 training 4 group 8/4 code 808 at 8600200 Tray 3: paper empty"}},
        {kInkjet, {"", "Halden IJ-7", "", "", "", "4500"}, {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        Bound printer(c.address);
        JOVIdentityInfo identity{};
        ASSERT_EQ(JOVGetIdentityInfo(printer.handle, &identity), kOk);
        // The fields are read in the order of the case's identity comment; upTime is turned into
        // text.
        std::vector<std::string> got = {identity.name,     identity.model,   identity.serialNumber,
                                        identity.firmware, identity.contact, std::to_string(identity.upTime)};
        EXPECT_EQ(got, c.identity);
        EXPECT_EQ(marker_lines(printer.handle), c.markers);
        EXPECT_EQ(colour_lines(printer.handle), c.colours);
        EXPECT_EQ(alert_lines(printer.handle), c.alerts);
    }
}
