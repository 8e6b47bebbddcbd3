// Every simulated printer read twice through the status object: with
// GetNext over SNMPv1 as bound, and over SNMPv2c with its tables read by
// GetBulk (JOVSetTableReading). Every table family gives the same result
// code and the same records, byte for byte, with few rows a request (so
// that tables take several) and with many, and when every table was read
// at once before.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <functional>
#include <string>
#include <vector>

#include "plugin/device_status.h"
#include "plugin/plugin_usm.h"
#include "tolvcomm/result_codes.h"
#include "tolvprobe/jov.h"

using namespace tolv;
using namespace tolv::plugin;
using P = IPmcNetworkAddress;

namespace {
struct Status {
    Status(const char* address, std::int32_t table_reading) {
        usm.set_settings(0, JOVUSMSettings{});
        EXPECT_EQ(status.init(P::IPv4, address, &usm, 2000, 1, 0), kOk);
        if (table_reading >= 0) {
            EXPECT_EQ(status.set_table_reading(table_reading), kOk);
        }
    }
    CJOVPluginUSM usm;
    CJOVDeviceStatus status;
};

template <class Record>
std::string bytes_of(const Record& record) {
    return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

// A table family's reading: its result code, then each record's bytes.
template <class Record, class Count>
std::vector<std::string> records(CJOVDeviceStatus& status, Count count_of,
                                 std::int32_t (CJOVDeviceStatus::*record_of)(std::int32_t, Record*) const) {
    std::int32_t count = 0;
    const std::int32_t code = std::invoke(count_of, status, &count);
    std::vector<std::string> out{"result " + std::to_string(code)};
    for (std::int32_t i = 0; i < count; ++i) {
        Record record;
        std::memset(&record, 0, sizeof record);
        out.push_back(std::to_string((status.*record_of)(i, &record)) + " " + bytes_of(record));
    }
    return out;
}

using Reading = std::function<std::vector<std::string>(CJOVDeviceStatus&)>;

const std::vector<std::pair<const char*, Reading>>& families() {
    using S = CJOVDeviceStatus;
    static const std::vector<std::pair<const char*, Reading>> all = {
        {"storage", [](S& s) { return records<JOVStorageInfo>(s, &S::storage_count, &S::storage); }},
        {"devices", [](S& s) { return records<JOVDeviceInfo>(s, &S::device_count, &S::device); }},
        {"input trays", [](S& s) { return records<JOVInputTrayInfo>(s, &S::input_tray_count, &S::input_tray); }},
        {"output trays",
         [](S& s) { return records<JOVOutputTrayInfo>(s, &S::output_tray_count, &S::output_tray); }},
        {"toner", [](S& s) { return records<JOVTonerInfo>(s, &S::toner_count, &S::toner); }},
        {"alerts", [](S& s) { return records<JOVAlertInfo>(s, &S::alert_count, &S::alert); }},
        {"supplies and their colours",
         [](S& s) {
             std::vector<std::string> out = records<JOVSupplyInfo>(s, &S::supply_count, &S::supply);
             const auto supplies = static_cast<std::int32_t>(out.size()) - 1;  // after the result code
             for (std::int32_t i = 0; i < supplies; ++i) {
                 JOVSupplyDetailInfo detail;
                 std::memset(&detail, 0, sizeof detail);
                 out.push_back(std::to_string(s.supply_detail(i, &detail)) + " " + bytes_of(detail));
             }
             return out;
         }},
        {"page counters", [](S& s) { return records<JOVMarkerInfo>(s, &S::marker_count, &S::marker); }},
        {"alert details",
         [](S& s) { return records<JOVAlertDetailInfo>(s, &S::alert_detail_count, &S::alert_detail); }},
        {"jobs",
         [](S& s) {
             return records<JOVJobInfo>(
                 s, [](S& status, std::int32_t* count) { return status.job_count(0, count); }, &S::job);
         }},
        {"printer state",
         [](S& s) {
             JOVPrinterInfo info{};
             return std::vector<std::string>{std::to_string(s.printer_info(&info)) + " " + bytes_of(info)};
         }},
        {"identity",
         [](S& s) {
             JOVIdentityInfo info;
             std::memset(&info, 0, sizeof info);
             return std::vector<std::string>{std::to_string(s.identity(&info)) + " " + bytes_of(info)};
         }},
    };
    return all;
}
}  // namespace

namespace {
struct Printer {
    std::string name;
    std::string address;
};

// Each printer read as bound (SNMPv1, GetNext) and over SNMPv2c: with
// GetBulk of few and many rows a request, and with everything read at once
// first; every family gives the same result code and records.
void reads_as_with_getnext(const std::vector<Printer>& printers, const char* refusing) {
    for (const auto& printer : printers) {
        Status getnext(printer.address.c_str(), -1);
        std::vector<std::vector<std::string>> expected;
        for (const auto& family : families()) expected.push_back(family.second(getnext.status));
        for (const std::int32_t rows : {3, 64}) {
            Status bulk(printer.address.c_str(), rows);
            for (std::size_t i = 0; i < families().size(); ++i) {
                SCOPED_TRACE(printer.name + ", " + families()[i].first + ", " + std::to_string(rows) +
                             " rows a request");
                EXPECT_EQ(families()[i].second(bulk.status), expected[i]);
            }
            // The agent takes GetBulk: no table fell back to GetNext. (qt58-refusing
            // answers every request that reaches its alert table with genErr: a
            // GetBulk of many rows from the table before it runs into it, and
            // asks fewer rows rather than giving GetBulk up.)
            EXPECT_EQ(bulk.status.table_reading(), rows) << printer.name;
        }
        // Everything read at once first: every family is answered from that
        // reading, with the same records. (qt58-refusing's genErr ends the
        // reading early: what it could not read is asked as it is read.)
        Status at_once(printer.address.c_str(), 16);
        std::int32_t exchanges = 0;
        const std::int32_t code = at_once.status.read_at_once(&exchanges);
        EXPECT_TRUE(code == kOk || printer.name == refusing) << printer.name << ": " << code;
        EXPECT_GT(exchanges, 0) << printer.name;
        for (std::size_t i = 0; i < families().size(); ++i) {
            SCOPED_TRACE(printer.name + ", " + families()[i].first + ", read at once");
            EXPECT_EQ(families()[i].second(at_once.status), expected[i]);
        }
    }
}
}  // namespace

// Printers served by hand (bench/run_recordings_check.sh: the recordings of
// real printers), named in TOLV_RECORDED_PRINTERS as "name=address,...".
TEST(BulkReading, RecordedPrintersReadAsWithGetNext) {
    const char* listed = std::getenv("TOLV_RECORDED_PRINTERS");
    if (listed == nullptr) GTEST_SKIP() << "no TOLV_RECORDED_PRINTERS";
    std::vector<Printer> printers;
    std::string list = listed;
    for (std::size_t start = 0; start < list.size();) {
        std::size_t end = list.find(',', start);
        if (end == std::string::npos) end = list.size();
        const std::string entry = list.substr(start, end - start);
        const std::size_t equals = entry.find('=');
        if (equals != std::string::npos) printers.push_back({entry.substr(0, equals), entry.substr(equals + 1)});
        start = end + 1;
    }
    reads_as_with_getnext(printers, "");
}

TEST(BulkReading, EveryPrinterReadsAsWithGetNext) {
    const Printer printers[] = {
        {"qt58", "127.0.0.2"},          {"other-vendor", "127.0.0.3"}, {"near-miss", "127.0.0.4"},
        {"qt58-edge", "127.0.0.5"},     {"hostile", "127.0.0.6"},      {"qt58-sparse", "127.0.0.7"},
        {"qt58-short", "127.0.0.8"},    {"qt58-busy", "127.0.0.9"},    {"inkjet", "127.0.0.10"},
        {"qt58-refusing", "127.0.0.11"}, {"qt58-numbered", "127.0.0.20"}, {"colour-laser", "127.0.0.21"},
        {"qt58-sjis", "127.0.0.40"},    {"utf16-laser", "127.0.0.41"},
    };
    reads_as_with_getnext({std::begin(printers), std::end(printers)}, "qt58-refusing");
}
