// The status collectors and the job table against the simulated printer
// qt58: every record field against what sim/printers/generate.py puts in
// the data, and job cancels seen in the agent afterwards.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <tuple>

#include "plugin/device_status.h"
#include "plugin/plugin_usm.h"
#include "tolvcomm/result_codes.h"

using namespace tolv;
using namespace tolv::plugin;
using P = IPmcNetworkAddress;

namespace {
constexpr const char* kQt58 = "127.0.0.2";
constexpr const char* kNumbered = "127.0.0.20";  // the job table indexed by device and job number
constexpr const char* kCancelObject = "1.3.6.1.4.1.46712.8.76.3.2.1.1.101.";

// Each fixture builds its own USM with default settings in slot 0 and opens a status session on
// one address; the constructor checks init with EXPECT_EQ, so a failed init still lets the test
// body run. Members are built in order, so usm exists before status.init receives its address and
// is destroyed after status.
struct Status {
    explicit Status(const char* address = kQt58, P::EProtocol protocol = P::IPv4) {
        usm.set_settings(0, JOVUSMSettings{});
        EXPECT_EQ(status.init(protocol, address, &usm, 2000, 1, 0), kOk);
    }
    CJOVPluginUSM usm;
    CJOVDeviceStatus status;
};

// Each int is narrowed to one char, so octets above 127 and zero octets survive inside the
// std::string. For example, {0x4A, 0x00} gives a two-byte string.
std::string bytes(std::initializer_list<int> octets) {
    std::string out;
    for (int octet : octets) out.push_back(static_cast<char>(octet));
    return out;
}

// The lambda unpacks the wanted tuple and narrows all six parts to std::int16_t, then compares
// them with the record's fields; every field must match. An all-zero tuple therefore passes only
// when the record holds no time at all.
bool same_time(const JOVDateTime& t, std::tuple<int, int, int, int, int, int> want) {
    return std::tie(t.year, t.month, t.day, t.hour, t.minutes, t.seconds) == [&] {
        const auto [y, mo, d, h, mi, s] = want;
        return std::make_tuple(static_cast<std::int16_t>(y), static_cast<std::int16_t>(mo),
                               static_cast<std::int16_t>(d), static_cast<std::int16_t>(h),
                               static_cast<std::int16_t>(mi), static_cast<std::int16_t>(s));
    }();
}

// What Net-SNMP's snmpget reads of the cancel object of a job (octets as
// arcs, the length first).
std::string cancel_value(const std::string& id_arcs, const char* address = kQt58) {
    // -Oqv makes snmpget print only the value, and -t 2 -r 1 bound the wait. Stderr is merged in,
    // so a timeout or error message comes back as the value and fails the string comparison
    // instead of being lost.
    const std::string command =
        std::string("snmpget -v1 -c private -Oqv -t 2 -r 1 ") + address + " " + kCancelObject + id_arcs + " 2>&1";
    std::string out;
    // If popen fails, out stays empty, and the caller's comparison with the expected value then
    // fails.
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, pipe) != nullptr) out += line;
        pclose(pipe);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

// Reads rows 0..count-1 into the caller's record and returns it on the first row whose jobId
// equals id. The comparison reads jobId as a NUL-terminated text. On a miss it returns nullptr,
// and the record keeps whatever the last row wrote.
const JOVJobInfo* find_job(CJOVDeviceStatus& status, std::int32_t count, const std::string& id, JOVJobInfo* job) {
    for (std::int32_t i = 0; i < count; ++i) {
        if (status.job(i, job) == kOk && id == job->jobId) return job;
    }
    return nullptr;
}
}  // namespace

TEST(StatusAgentTest, EveryTableReadsWhatThePrinterHolds) {
    // Every table is read once over IPv4 and once over IPv6 loopback, so both transports must
    // yield the same records; SCOPED_TRACE tags each failure with the address.
    for (const auto& [protocol, address] : {std::pair{P::IPv4, kQt58}, std::pair{P::IPv6, "::1"}}) {
        SCOPED_TRACE(address);
        Status s(address, protocol);
        std::int32_t count = -1;

        ASSERT_EQ(s.status.storage_count(&count), kOk);
        ASSERT_EQ(count, 4);
        JOVStorageInfo storage{};
        // Storage indexes start at 0: with a count of 4, index 1 is the second row, and index 4
        // must be refused with kErrIndexRange, not read.
        ASSERT_EQ(s.status.storage(1, &storage), kOk);
        EXPECT_EQ(storage.type, 4);
        EXPECT_EQ(storage.allocationUnits, 4096);
        EXPECT_EQ(storage.size, 78125000);
        EXPECT_STREQ(storage.description, "Fixed disk /spool");
        ASSERT_EQ(s.status.storage(3, &storage), kOk);
        EXPECT_EQ(storage.type, 0);  // flash: none of the eight types
        EXPECT_EQ(s.status.storage(4, &storage), kErrIndexRange);

        ASSERT_EQ(s.status.device_count(&count), kOk);
        ASSERT_EQ(count, 9);
        const struct {
            std::int32_t type, status;
            const char* description;
        } devices[] = {{3, 2, "Printer Controller v2.14.3 - Processor"},
                       {5, 2, "Ventra QT58 print engine"},
                       {6, 2, "Fixed disk 320 GB"},
                       {4, 2, "Ethernet 1000BASE-T"},
                       {102, 2, "Colour scanner 600 dpi"},
                       {103, 2, "Copier unit"},
                       {104, 3, "Fax unit G3"},
                       {105, 2, "Document feeder, duplex scan"},
                       {108, 5, "Finisher FS-5"}};
        // Rows are compared in index order against the table above, so the collector must keep the
        // printer's device order.
        for (std::int32_t i = 0; i < count; ++i) {
            JOVDeviceInfo device{};
            ASSERT_EQ(s.status.device(i, &device), kOk);
            EXPECT_EQ(device.type, devices[i].type) << i;
            EXPECT_EQ(device.status, devices[i].status) << i;
            EXPECT_STREQ(device.description, devices[i].description);
        }

        ASSERT_EQ(s.status.input_tray_count(&count), kOk);
        ASSERT_EQ(count, 5);
        JOVInputTrayInfo tray{};
        // The four media dimensions and the capacity are passed through unchanged; the negative
        // currentLevel is expected as the raw value, not clamped to zero.
        ASSERT_EQ(s.status.input_tray(3, &tray), kOk);
        EXPECT_EQ(tray.type, 3);
        EXPECT_EQ(tray.dimUnit, 3);
        EXPECT_EQ(tray.mediaDimFeedDirDeclared, 110000);
        EXPECT_EQ(tray.mediaDimXFeedDirDeclared, 85000);
        EXPECT_EQ(tray.mediaDimFeedDirChosen, 110000);
        EXPECT_EQ(tray.mediaDimXFeedDirChosen, 85000);
        EXPECT_EQ(tray.capacityUnit, 8);
        EXPECT_EQ(tray.maxCapacity, 550);
        EXPECT_EQ(tray.currentLevel, -2);
        EXPECT_EQ(tray.status, 0);
        EXPECT_STREQ(tray.mediaName, "Letter");
        EXPECT_STREQ(tray.name, "Tray 3");
        EXPECT_STREQ(tray.description, "Paper cassette 3 (inch units)");
        EXPECT_STREQ(tray.mediaType, "recycled");
        EXPECT_STREQ(tray.mediaColor, "white");

        ASSERT_EQ(s.status.output_tray_count(&count), kOk);
        ASSERT_EQ(count, 2);
        JOVOutputTrayInfo output{};
        ASSERT_EQ(s.status.output_tray(1, &output), kOk);
        EXPECT_EQ(output.type, 3);
        EXPECT_EQ(output.status, 0);
        EXPECT_STREQ(output.name, "Finisher Tray");
        EXPECT_STREQ(output.description, "Finisher main tray");

        ASSERT_EQ(s.status.toner_count(&count), kOk);
        ASSERT_EQ(count, 4);  // the waste box and the drum are no toner
        const struct {
            std::int32_t level;
            const char* description;
        } toners[] = {
            {62, "Black Toner (K)"}, {-3, "Cyan Toner (C)"}, {-2, "Magenta Toner (M)"}, {8, "Yellow Toner (Y)"}};
        // All four toners share unit and capacity; the levels include two negative values, which
        // must come through exactly as the printer holds them.
        for (std::int32_t i = 0; i < count; ++i) {
            JOVTonerInfo toner{};
            ASSERT_EQ(s.status.toner(i, &toner), kOk);
            EXPECT_EQ(toner.supplyUnit, 13);
            EXPECT_EQ(toner.maxCapacity, 100);
            EXPECT_EQ(toner.level, toners[i].level);
            EXPECT_STREQ(toner.description, toners[i].description);
        }

        ASSERT_EQ(s.status.alert_count(&count), kOk);
        ASSERT_EQ(count, 2);
        JOVAlertInfo alert{};
        // Index 1 is the second of the two alert rows; all six fields of that row are checked.
        ASSERT_EQ(s.status.alert(1, &alert), kOk);
        EXPECT_EQ(alert.severityLevel, 3);
        EXPECT_EQ(alert.group, 8);
        EXPECT_EQ(alert.groupIndex, 4);
        EXPECT_EQ(alert.location, 0);
        EXPECT_EQ(alert.code, 808);
        EXPECT_STREQ(alert.description, "Tray 3: paper empty");

        JOVPrinterInfo printer{};
        ASSERT_EQ(s.status.printer_info(&printer), kOk);
        EXPECT_EQ(printer.status, 3);  // the second printer row
        // errorState is compared as four raw bytes with memcmp, so zero octets in it count too.
        EXPECT_EQ(std::memcmp(printer.errorState, "\x20\x04\x00\x00", 4), 0);

        std::int32_t charset = 0;
        ASSERT_EQ(s.status.character_set(0, &charset), kOk);
        EXPECT_EQ(charset, 106);
        ASSERT_EQ(s.status.character_set(1, &charset), kOk);
        EXPECT_EQ(charset, 106);  // the second of two vendor rows
    }
}

TEST(StatusAgentTest, JobsCarryTheirLocalisedTextsIdentifiersAndTimes) {
    for (const auto& [protocol, address] : {std::pair{P::IPv4, kQt58}, std::pair{P::IPv6, "::1"}}) {
        SCOPED_TRACE(address);
        Status s(address, protocol);
        std::int32_t count = 0;
        // job_count with kind 0 fills the list that the job(i) calls below read.
        ASSERT_EQ(s.status.job_count(0, &count), kOk);
        ASSERT_EQ(count, 6);
        // Distinct (device, value) texts of the six jobs: each asked once.
        EXPECT_EQ(s.status.localised_text_requests(), 14u);

        JOVJobInfo job{};
        // Identifiers are raw octets, including values above 127, so the lookup builds the exact
        // byte string with bytes().
        ASSERT_NE(find_job(s.status, count, bytes({0x4A, 0x80, 0xC3, 0xA9, 0xFF, 0x10, 0x7F, 0x01}), &job), nullptr);
        EXPECT_EQ(job.state, 2);
        EXPECT_EQ(job.type, 1);
        EXPECT_EQ(job.value, 3);
        EXPECT_EQ(job.unsigned1, 3u);
        EXPECT_EQ(job.unsigned2, 1u);
        EXPECT_STREQ(job.text1, "Impression\xE2\x80\xA6");
        EXPECT_STREQ(job.text2, "Traitement");
        EXPECT_STREQ(job.text3, "Aucune");
        EXPECT_STREQ(job.name, "R\xC3\xA9sum\xC3\xA9 \xE2\x80\x93 final.docx");
        // The two times arrive in different encodings, as the trailing comments give their octet
        // lengths; both must decode to the same fields, and an absent third time reads as all
        // zeros.
        EXPECT_TRUE(same_time(job.time1, {2026, 12, 12, 9, 42, 30}));  // 11 octets
        EXPECT_TRUE(same_time(job.time2, {2026, 12, 12, 9, 41, 7}));   // 8 octets
        EXPECT_TRUE(same_time(job.time3, {0, 0, 0, 0, 0, 0}));

        // This job's texts come from its own device's table, not from device 1's, so localised
        // texts are looked up per (device, value).
        ASSERT_NE(find_job(s.status, count, "SCN\xA0\xA1\xA2\xA3\xA4", &job), nullptr);
        EXPECT_EQ(job.state, 5);
        EXPECT_STREQ(job.text1, "Scan: Annul\xC3\xA9");  // device 2's texts
        EXPECT_STREQ(job.text3, "Scan: Bourrage papier");
        // The identifier with zero octets travels escaped.
        ASSERT_NE(find_job(s.status, count, "%4a0000070000002a", &job), nullptr);
        EXPECT_STREQ(job.name, "Label sheet");

        // Every kind re-fills the list: kind 0 lists all six jobs, and kinds 1 and 2 split them
        // three and three. The check below requires each kind-2 job to have type 17 and no kind-1
        // job to have it. Reading index count must give kErrIndexRange.
        const struct { std::int32_t kind, count; } kinds[] = {{0, 6}, {1, 3}, {2, 3}};
        for (const auto& k : kinds) {
            ASSERT_EQ(s.status.job_count(k.kind, &count), kOk);
            EXPECT_EQ(count, k.count) << k.kind;
            for (std::int32_t i = 0; i < count; ++i) {
                ASSERT_EQ(s.status.job(i, &job), kOk);
                if (k.kind != 0) {
                    EXPECT_EQ(job.type == 17, k.kind == 2);
                }
            }
            EXPECT_EQ(s.status.job(count, &job), kErrIndexRange);
        }
    }
}

// A printer may index its job table by device and job number while its
// identifier table keeps the identifier's octets: each job reads as on a
// printer that indexes both alike, and its listed identifier cancels it.
TEST(StatusAgentTest, JobsReadAlikeWhicheverWayTheJobTableIsIndexed) {
    // Two sessions on two simulated printers: one indexes its job table like its identifier table,
    // the other indexes it by device and job number.
    Status alike;
    Status numbered(kNumbered);
    std::int32_t alike_count = 0;
    std::int32_t count = 0;
    ASSERT_EQ(alike.status.job_count(0, &alike_count), kOk);
    ASSERT_EQ(numbered.status.job_count(0, &count), kOk);
    // The numbered printer holds exactly one job more than the other, the one with identifier
    // "JB-7" checked below.
    ASSERT_EQ(count, alike_count + 1);
    JOVJobInfo job{};
    for (std::int32_t i = 0; i < alike_count; ++i) {
        JOVJobInfo want{};
        ASSERT_EQ(alike.status.job(i, &want), kOk);
        SCOPED_TRACE(want.name);
        ASSERT_NE(find_job(numbered.status, count, want.jobId, &job), nullptr);
        // Records are compared byte for byte, so every field, texts and times included, must read
        // identically whichever indexing the printer uses.
        EXPECT_EQ(std::memcmp(&job, &want, sizeof job), 0);
    }
    ASSERT_NE(find_job(numbered.status, count, "JB-7", &job), nullptr);
    EXPECT_STREQ(job.name, "Short identifier");
    EXPECT_STREQ(job.text3, "Aucune");
    EXPECT_TRUE(same_time(job.time1, {2026, 12, 13, 7, 0, 0}));

    const struct {
        std::string id;
        const char* arcs;
    } cancels[] = {{"JB-7", "4.74.66.45.55"}, {"J1002ABC", "8.74.49.48.48.50.65.66.67"}};
    for (const auto& c : cancels) {
        ASSERT_NE(find_job(numbered.status, count, c.id, &job), nullptr) << c.arcs;
        EXPECT_EQ(numbered.status.cancel_job(job.jobId), kOk) << c.arcs;
        // After each cancel, the agent's own cancel object for that job must read "1414", so the
        // write reached the row named by the identifier's octets.
        EXPECT_EQ(cancel_value(c.arcs, kNumbered), "1414") << c.arcs;
    }
}

TEST(StatusAgentTest, CancelReachesTheAgentOnlyWithTheWriteCommunity) {
    Status s;
    std::int32_t count = 0;
    ASSERT_EQ(s.status.job_count(0, &count), kOk);
    JOVJobInfo job{};

    // Refused with a community the agent does not let write: nothing changes.
    ASSERT_NE(find_job(s.status, count, "J1002ABC", &job), nullptr);
    // With "public", cancel_job must report kErrNotFound, and snmpget still reads "0" at the job's
    // cancel object.
    s.status.set_write_community("public");
    EXPECT_EQ(s.status.cancel_job(job.jobId), kErrNotFound);
    EXPECT_EQ(cancel_value("8.74.49.48.48.50.65.66.67"), "0");

    // Accepted with the default write community "private", octets above 127
    // and the escaped zero octets included.
    s.status.set_write_community("private");
    const struct {
        std::string id;
        const char* arcs;
    } cancels[] = {
        {"SCN\x90\x91\x92\x93\x94", "8.83.67.78.144.145.146.147.148"},
        {"%4a0000070000002a", "8.74.0.0.7.0.0.0.42"},
    };
    for (const auto& c : cancels) {
        ASSERT_NE(find_job(s.status, count, c.id, &job), nullptr) << c.arcs;
        EXPECT_EQ(s.status.cancel_job(job.jobId), kOk) << c.arcs;
        EXPECT_EQ(cancel_value(c.arcs), "1414") << c.arcs;
    }
}

TEST(StatusAgentTest, TheTextMemoChangesNoByteOfALongJobTable) {
    // Two sessions on the same 240-job printer: one keeps the localised-text memo on, the other
    // switches it off before any job is read.
    Status with_memo("127.0.0.5");
    Status without_memo("127.0.0.5");
    without_memo.status.set_text_memo(false);
    std::int32_t count = 0;
    std::int32_t plain_count = 0;
    ASSERT_EQ(with_memo.status.job_count(0, &count), kOk);
    ASSERT_EQ(without_memo.status.job_count(0, &plain_count), kOk);
    ASSERT_EQ(count, 240);
    ASSERT_EQ(plain_count, count);
    // Per device: two statuses (the device follows the job number's parity), three phases, three reasons.
    EXPECT_EQ(with_memo.status.localised_text_requests(), 2u * 8u);
    // Without the memo every job asks for each of its three texts, 3 × 240 = 720 requests, against
    // 16 with it.
    EXPECT_EQ(without_memo.status.localised_text_requests(), 3u * 240u);
    for (std::int32_t i = 0; i < count; ++i) {
        JOVJobInfo a{};
        JOVJobInfo b{};
        std::memset(&a, 0x5a, sizeof a);  // padding-free: every byte is the record's
        // Different fill patterns in a and b mean any byte that job() leaves unwritten differs, so
        // the memcmp also catches partly filled records.
        std::memset(&b, 0xa5, sizeof b);
        ASSERT_EQ(with_memo.status.job(i, &a), kOk);
        ASSERT_EQ(without_memo.status.job(i, &b), kOk);
        ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << i;
    }
}
