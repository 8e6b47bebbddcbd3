// The status read and a long job read of the plug-in against the simulated
// printers, beside GetData doing the same requests by hand, in alternating
// rounds:
//   status   CJOVDeviceStatus: the six table counts and the printer info
//            (qt58); GetData: the same eight walks, every value read out
//   jobs     CJOVDeviceStatus::job_count over qt58-edge's 240 jobs, with
//            the text memo; GetData: the same 12-column walk and one Get
//            per distinct localised text
//   no memo  the job read asking every job's three texts (the road before
//            the memo); its records are asserted byte-identical
// Exchanges are counted by the request-id counter and asserted equal
// between the sides compared.
//
//   status_bench STATUS_PRINTER JOBS_PRINTER [ROUNDS]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "cpu_time.h"
#include "getdata_road.h"
#include "plugin/device_status.h"
#include "plugin/plugin_usm.h"

namespace {
using tolv::bench::cpu_seconds;
using tolv::bench::exchanges_since;
using tolv::bench::measure;
using tolv::bench::median;
using tolv::bench::Pass;
using tolv::bench::walk;
using tolv::plugin::CJOVDeviceStatus;

// Sums the six table counts so the total can be compared with getdata_status's kept rows; count is
// not reset between calls, and printer_info is called only for its exchanges, its result staying
// out of the total.
int plugin_status(CJOVDeviceStatus& status) {
    std::int32_t total = 0;
    std::int32_t count = 0;
    status.storage_count(&count), total += count;
    status.device_count(&count), total += count;
    status.input_tray_count(&count), total += count;
    status.output_tray_count(&count), total += count;
    status.toner_count(&count), total += count;
    status.alert_count(&count), total += count;
    JOVPrinterInfo printer{};
    status.printer_info(&printer);
    return total;
}

// Walks each table through GetData and returns the rows kept over the first six tables, to match
// plugin_status's total.
int getdata_status(const char* address) {
    const std::string h = "1.3.6.1.2.1.25.", p = "1.3.6.1.2.1.43.";
    // The order matters: index 4 is the filtered table and the last entry is walked but not
    // counted, so reordering changes the total.
    const std::vector<std::vector<std::string>> tables = {
        {h + "2.3.1.2", h + "2.3.1.4", h + "2.3.1.5", h + "2.3.1.3"},
        {h + "3.2.1.2", h + "3.2.1.5", h + "3.2.1.3"},
        {p + "8.2.1.2", p + "8.2.1.3", p + "8.2.1.4", p + "8.2.1.5", p + "8.2.1.6", p + "8.2.1.7", p + "8.2.1.8",
         p + "8.2.1.9", p + "8.2.1.10", p + "8.2.1.11", p + "8.2.1.12", p + "8.2.1.13", p + "8.2.1.18",
         p + "8.2.1.21", p + "8.2.1.22"},
        {p + "9.2.1.2", p + "9.2.1.6", p + "9.2.1.7", p + "9.2.1.12"},
        {p + "11.1.1.5", p + "11.1.1.7", p + "11.1.1.8", p + "11.1.1.9", p + "11.1.1.6"},
        {p + "18.1.1.2", p + "18.1.1.4", p + "18.1.1.5", p + "18.1.1.6", p + "18.1.1.7", p + "18.1.1.8"},
        {h + "3.5.1.1", h + "3.5.1.2"},
    };
    int total = 0;
    for (std::size_t t = 0; t < tables.size(); ++t) {
        std::vector<const char*> columns;
        for (const std::string& column : tables[t]) columns.push_back(column.c_str());
        int kept = 0;
        // row[0] is taken as the first listed column's binding, so the filter relies on walk
        // handing back each row's bindings in column order.
        walk(address, columns, [&](const auto& row) {
            if (t != 4 || (!row.empty() && row[0].second == "3")) ++kept;  // toner rows only
        });
        // With seven tables, t + 1 < 7 holds only for t = 0 to 5, so the last walk adds exchanges
        // but no records, like printer_info.
        if (t + 1 < tables.size()) total += kept;
    }
    return total;
}

// Returns the job count that getdata_jobs's row count must equal.
int plugin_jobs(CJOVDeviceStatus& status) {
    std::int32_t count = 0;
    status.job_count(0, &count);
    return count;
}

// Walks the twelve job columns, then makes one Get per distinct text key, so its exchanges are the
// walk's plus the number of distinct keys.
int getdata_jobs(const char* address) {
    const std::string j = "1.3.6.1.4.1.46712.8.59.";
    const std::vector<std::string> names = {j + "6.1.1.4",  j + "6.1.1.9",  j + "6.1.1.10", j + "16.1.1.5",
                                            j + "16.1.1.6", j + "6.1.1.5",  j + "6.1.1.6",  j + "10.1.1.7",
                                            j + "6.1.1.3",  j + "10.1.1.10", j + "16.1.1.4", j + "16.1.1.7"};
    std::vector<const char*> columns;
    for (const std::string& name : names) columns.push_back(name.c_str());
    std::set<std::string> texts;
    const int rows = walk(address, columns, [&](const auto& row) {
        // Columns 5 to 7 hold the text ids; c < row.size() skips rows that came back with fewer
        // bindings.
        for (std::size_t c = 5; c < 8 && c < row.size(); ++c) {
            const std::string& oid = row[c].first;
            // The device part is the answered OID's first sub-identifier after the column text;
            // for a binding under names[5] ending in ".1.42", the substring starts at
            // names[5].size() + 1 and stops at the next dot, giving "1". This relies on the
            // answered OID text beginning with the column's text.
            const std::string device = oid.substr(names[c].size() + 1, oid.find('.', names[c].size() + 1) -
                                                                           names[c].size() - 1);
            // The std::set drops repeats, so a text shared by many jobs is fetched once, as the
            // memo would.
            texts.insert("1.3.6.1.4.1.46712.8.51.5.1.1.4." + device + "." + row[c].second + ".3");
        }
    });
    for (const std::string& text : texts) tolv::bench::get_text(address, text.c_str(), false);
    return rows;
}

// Compares the first count jobs of both objects field by field through memcmp; it returns false at
// the first read failure or difference, and true when count is 0.
bool same_jobs(const CJOVDeviceStatus& a, const CJOVDeviceStatus& b, int count) {
    for (int i = 0; i < count; ++i) {
        JOVJobInfo x{};
        JOVJobInfo y{};
        if (a.job(i, &x) != 0 || b.job(i, &y) != 0 || std::memcmp(&x, &y, sizeof x) != 0) return false;
    }
    return true;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: status_bench STATUS_PRINTER JOBS_PRINTER [ROUNDS]\n");
        return 2;
    }
    const char* status_address = argv[1];
    const char* jobs_address = argv[2];
    // Rounds default to 11 when no third argument is given.
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 11;
    tolv::plugin::CJOVPluginUSM usm;
    usm.set_settings(0, JOVUSMSettings{});
    CJOVDeviceStatus status;
    CJOVDeviceStatus jobs;
    CJOVDeviceStatus jobs_without_memo;
    status.init(IPmcNetworkAddress::IPv4, status_address, &usm, 3000, 1, 0);
    jobs.init(IPmcNetworkAddress::IPv4, jobs_address, &usm, 3000, 1, 0);
    // Both job objects read the same printer, so the memo is the only difference between them.
    jobs_without_memo.init(IPmcNetworkAddress::IPv4, jobs_address, &usm, 3000, 1, 0);
    jobs_without_memo.set_text_memo(false);
    plugin_jobs(jobs);  // both read the vendor character set once, before the rounds
    plugin_jobs(jobs_without_memo);

    // Marked after the warm-up reads so their exchanges are not charged to the first round.
    std::int32_t mark = tolv::next_request_id();
    std::vector<double> status_ours, status_theirs, status_ratios, jobs_ours, jobs_theirs, jobs_ratios;
    Pass last_status, last_jobs, last_plain;
    for (int round = 0; round < rounds; ++round) {
        // Repeats are 20, 3 and 1; measure divides exchanges by repeats with integer division, so
        // each pass reports exchanges per run.
        const Pass a = measure(&mark, 20, [&] { return plugin_status(status); });
        const Pass b = measure(&mark, 20, [&] { return getdata_status(status_address); });
        const Pass c = measure(&mark, 3, [&] { return plugin_jobs(jobs); });
        const Pass d = measure(&mark, 3, [&] { return getdata_jobs(jobs_address); });
        // Only this pass's records and exchanges are used; its CPU time is never reported.
        const Pass e = measure(&mark, 1, [&] { return plugin_jobs(jobs_without_memo); });
        // Any mismatch in exchanges, job or record counts, or job contents ends the run with
        // status 1 before its numbers are recorded.
        if (a.exchanges != b.exchanges || a.records != b.records || c.exchanges != d.exchanges ||
            c.records != d.records || e.records != c.records || !same_jobs(jobs, jobs_without_memo, c.records)) {
            std::fprintf(stderr, "the sides differ: status %d/%d exchanges %d/%d records, jobs %d/%d exchanges "
                                 "%d/%d/%d records\n",
                         a.exchanges, b.exchanges, a.records, b.records, c.exchanges, d.exchanges, c.records,
                         d.records, e.records);
            return 1;
        }
        // The median of per-round ratios is kept apart from the ratio of medians, so one noisy
        // round moves neither much.
        status_ours.push_back(a.cpu / a.exchanges);
        status_theirs.push_back(b.cpu / b.exchanges);
        status_ratios.push_back(status_ours.back() / status_theirs.back());
        jobs_ours.push_back(c.cpu / c.exchanges);
        jobs_theirs.push_back(d.cpu / d.exchanges);
        jobs_ratios.push_back(jobs_ours.back() / jobs_theirs.back());
        // Only the final round's passes are kept, for the counts printed below.
        last_status = a;
        last_jobs = c;
        last_plain = e;
    }
    std::printf("status: six counts + printer info vs the same walks through GetData (same exchanges, asserted)\n");
    std::printf("jobs: job_count with the text memo vs the same walk + Gets through GetData (same exchanges)\n");
    std::printf("rounds: %d (medians)\n", rounds);
    std::printf("status  %d records, %d exchanges: plug-in %.2f us, GetData %.2f us per exchange, ratio %.3f "
                "(goal <= 1.10)\n",
                last_status.records, last_status.exchanges, median(status_ours) * 1e6, median(status_theirs) * 1e6,
                median(status_ratios));
    std::printf("jobs    %d jobs, %d exchanges: plug-in %.2f us, GetData %.2f us per exchange, ratio %.3f "
                "(goal <= 1.10)\n",
                last_jobs.records, last_jobs.exchanges, median(jobs_ours) * 1e6, median(jobs_theirs) * 1e6,
                median(jobs_ratios));
    std::printf("job read exchanges: %d before the memo (three Gets per job), %d with it; records byte-identical\n",
                last_plain.exchanges, last_jobs.exchanges);
    return 0;
}
