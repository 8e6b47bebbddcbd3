// The status collectors through the scripted network: what a failing,
// garbled or uneven answer leaves in the records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "fake_network.h"
#include "log_capture.h"
#include "plugin/device_status.h"
#include "table_agent.h"
#include "tolvcomm/result_codes.h"
#include "tolvcomm/value.h"

using namespace tolv;
using namespace tolv::plugin;
using namespace tolv::testing;
using P = IPmcNetworkAddress;

namespace {
constexpr const char* kJobs = "1.3.6.1.4.1.46712.8.59";
constexpr const char* kVendorLocalisation = "1.3.6.1.4.1.46712.8.51.3.1.1.1";

// One job row (index 1.8.<8 octets>) of every column, its texts in
// character set 106.
void put_job_at(TableAgent& agent, const std::string& index, int type, const char* name) {
    const auto column = [&](const char* suffix) { return std::string(kJobs) + "." + suffix + "." + index; };
    agent.put(column("6.1.1.3"), name);
    agent.put(column("6.1.1.4"), "1.3.6.1.4.1.46712.8.58.2.3", pms_tag::kObjectIdentifier);
    // The values "3", "13" and "21" in this column and at 35 and 38 are the keys put_texts gives
    // texts for, so a job read turns them into "Completed", "Finished" and "None".
    agent.put(column("6.1.1.5"), "3", pms_tag::kInteger);
    agent.put(column("6.1.1.6"), "13", pms_tag::kInteger);
    // The type is the only column that differs between jobs. job_count(1, ...) in
    // JobTextsComeWhole keeps 2 of three jobs typed 1, 17 and 1, while job_count(0, ...) in the
    // first test keeps all 3.
    agent.put(column("6.1.1.9"), std::to_string(type), pms_tag::kInteger);
    agent.put(column("6.1.1.10"), "2", pms_tag::kInteger);
    agent.put(column("10.1.1.7"), "21", pms_tag::kInteger);
    agent.put(column("10.1.1.10"), "");
    agent.put(column("16.1.1.4"), "");
    // 4294967295 is the largest Gauge32 value; JobsSharingTextsAskEachTextOnce expects it
    // unchanged in unsigned1 and the Counter32 7 in unsigned2.
    agent.put(column("16.1.1.5"), "4294967295", pms_tag::kGauge32);
    agent.put(column("16.1.1.6"), "7", pms_tag::kCounter32);
    agent.put(column("16.1.1.7"), "");
}

// Prefixes "1.8." to the eight octets. put_job_at takes any other index, such as "1.4.2.2.2.3" for
// a four-octet identifier.
void put_job(TableAgent& agent, const std::string& octets, int type, const char* name) {
    put_job_at(agent, "1.8." + octets, type, name);
}

void put_texts(TableAgent& agent) {
    agent.put(std::string(kVendorLocalisation) + ".1", "2", pms_tag::kInteger);
    // The row ends in .2, the localisation value set just above.
    // AJobReadStartsWithTheVendorCharacterSet expects 106 back from character_set, and 0 when the
    // localisation is not a number.
    agent.put("1.3.6.1.4.1.46712.8.51.4.1.1.7.1.2", "106", pms_tag::kInteger);
    // Each text is stored under its value and character set 106; a job whose column holds a value
    // without an entry here (such as 99) gets no text for it.
    for (const auto& [value, text] : {std::pair{"3", "Completed"}, std::pair{"13", "Finished"}, std::pair{"21", "None"}}) {
        agent.put(std::string("1.3.6.1.4.1.46712.8.51.5.1.1.4.1.") + value + ".106", text);
    }
}

// Members are built in declaration order, so the network exists before the agent that serves on
// it. init runs in the constructor body only after all three exist, and its result is checked
// there.
struct StatusOnScriptedNetwork {
    StatusOnScriptedNetwork() { EXPECT_EQ(status.init(P::IPv4, "10.0.0.7", nullptr, 1000, 0, 0), kOk); }
    FakeNetwork network;
    TableAgent agent{network};
    CJOVDeviceStatus status;
};
}  // namespace

// An odd value or a missing column costs that field only, never the job or
// the rest of the table, and never gives a job another job's identifier.
TEST(DeviceStatus, JobsKeepEveryRowWhateverItsColumnsHold) {
    // A case names a spoil applied after the three sound jobs are put, the code job_count must
    // return, and how many jobs it must keep.
    const struct {
        const char* what;
        void (*spoil)(TableAgent&);
        std::int32_t result;
        std::int32_t kept;
    } cases[] = {
        {"every row sound", [](TableAgent&) {}, kOk, 3},
        {"the third row's text missing",
         [](TableAgent& a) { a.put(std::string(kJobs) + ".10.1.1.7.1.8.3.3.3.3.3.3.3.3", "99", pms_tag::kInteger); },
         kOk, 3},
        {"a column that ends one row early",
         [](TableAgent& a) { a.remove(std::string(kJobs) + ".6.1.1.6.1.8.3.3.3.3.3.3.3.3"); }, kOk, 3},
        {"the second row's type as a text",
         [](TableAgent& a) { a.put(std::string(kJobs) + ".6.1.1.9.1.8.2.2.2.2.2.2.2.2", "x"); }, kOk, 3},
        {"a job with a four-octet identifier between the others",
         [](TableAgent& a) { put_job_at(a, "1.4.2.2.2.3", 1, "short"); }, kOk, 4},
        {"the first job without its identifier table's rows",
         [](TableAgent& a) {
             // Both of the first job's rows in the 10.1.1 columns go, so its job-table row is left
             // without them.
             a.remove(std::string(kJobs) + ".10.1.1.7.1.8.1.1.1.1.1.1.1.1");
             a.remove(std::string(kJobs) + ".10.1.1.10.1.8.1.1.1.1.1.1.1.1");
         },
         kOk, 3},
        {"identifier table rows of a job the job table lacks, before the first",
         [](TableAgent& a) {
             // Index 1.8.0.0.0.0.0.0.0.9 sorts before every job's index, so a walk of the 10.1.1
             // columns meets this orphan first. No job may take its row.
             a.put(std::string(kJobs) + ".10.1.1.7.1.8.0.0.0.0.0.0.0.9", "21", pms_tag::kInteger);
             a.put(std::string(kJobs) + ".10.1.1.10.1.8.0.0.0.0.0.0.0.9", "");
         },
         kOk, 3},
    };
    // Each call builds its own fixture, so no records or request counts carry from one case to the
    // next.
    const auto read_jobs = [](void (*spoil)(TableAgent&), std::int32_t* result) {
        StatusOnScriptedNetwork s;
        put_texts(s.agent);
        put_job(s.agent, "1.1.1.1.1.1.1.1", 1, "first");
        put_job(s.agent, "2.2.2.2.2.2.2.2", 17, "second");
        put_job(s.agent, "3.3.3.3.3.3.3.3", 1, "third");
        spoil(s.agent);
        // Starts at -1 so a job_count that leaves count untouched shows up. std::max below keeps
        // the vector size from going negative.
        std::int32_t count = -1;
        *result = s.status.job_count(0, &count);
        std::vector<JOVJobInfo> jobs(static_cast<std::size_t>(std::max(count, 0)));
        for (std::int32_t i = 0; i < count; ++i) EXPECT_EQ(s.status.job(i, &jobs[static_cast<std::size_t>(i)]), kOk);
        JOVJobInfo past{};
        // One past the last kept job must be rejected, which also proves count matches the records
        // held.
        EXPECT_EQ(s.status.job(count, &past), kErrIndexRange);
        return jobs;
    };
    std::int32_t result = 0;
    // The sound reading pairs each name with its identifier for the comparisons below.
    const std::vector<JOVJobInfo> sound = read_jobs([](TableAgent&) {}, &result);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<JOVJobInfo> jobs = read_jobs(c.spoil, &result);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(jobs.size(), static_cast<std::size_t>(c.kept));
        for (const JOVJobInfo& job : jobs) {
            for (const JOVJobInfo& want : sound) {
                // Jobs are matched by name because a case may add a row ("short") or change the
                // order. A job with no same-named sound job is not checked.
                if (std::strcmp(job.name, want.name) == 0) {
                    EXPECT_STREQ(job.jobId, want.jobId) << job.name;
                }
            }
        }
    }
}

TEST(DeviceStatus, AJobReadStartsWithTheVendorCharacterSet) {
    const struct {
        const char* what;
        bool silent_charset;
        const char* charset_value;  // the localisation's value
        std::int32_t result;
        std::int32_t charset;
    } cases[] = {
        {"read first, then the jobs", false, "2", kOk, 106},
        {"its table silent: no job is asked", true, "2", kErrTimeout, 0},
        {"a localisation that is no number names no character set", false, "two", kOk, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StatusOnScriptedNetwork s;
        put_texts(s.agent);
        s.agent.put(std::string(kVendorLocalisation) + ".1", c.charset_value,
                    std::strcmp(c.charset_value, "two") == 0 ? pms_tag::kOctetString : pms_tag::kInteger);
        put_job(s.agent, "1.1.1.1.1.1.1.1", 1, "first");
        // A silent subtree makes the localisation read time out. The case then expects kErrTimeout
        // and no request under kJobs.
        if (c.silent_charset) s.agent.silent_under(kVendorLocalisation);
        std::int32_t count = -1;
        EXPECT_EQ(s.status.job_count(0, &count), c.result);
        ASSERT_FALSE(s.agent.requests.empty());
        // The first request of the read must name the localisation, before any job column.
        EXPECT_EQ(s.agent.requests.front().oids.front(), kVendorLocalisation);
        bool asked_jobs = false;
        // rfind(prefix, 0) == 0 is a prefix test on each request's first OID.
        for (const Request& request : s.agent.requests) asked_jobs |= request.oids.front().rfind(kJobs, 0) == 0;
        EXPECT_EQ(asked_jobs, c.result == kOk);
        std::int32_t charset = 0;
        if (c.result == kOk) {
            EXPECT_EQ(s.status.character_set(1, &charset), kOk);
            EXPECT_EQ(charset, c.charset);
        }
    }
}

TEST(DeviceStatus, JobsSharingTextsAskEachTextOnce) {
    StatusOnScriptedNetwork s;
    put_texts(s.agent);
    // Four jobs whose columns all hold the same three text keys; three lookups must serve them
    // all.
    for (const char* octets : {"1.1.1.1.1.1.1.1", "2.2.2.2.2.2.2.2", "3.3.3.3.3.3.3.3", "4.4.4.4.4.4.4.4"}) {
        put_job(s.agent, octets, 1, "job");
    }
    std::int32_t count = 0;
    ASSERT_EQ(s.status.job_count(0, &count), kOk);
    ASSERT_EQ(count, 4);
    EXPECT_EQ(s.status.localised_text_requests(), 3u);
    for (std::int32_t i = 0; i < count; ++i) {
        JOVJobInfo job{};
        ASSERT_EQ(s.status.job(i, &job), kOk);
        EXPECT_STREQ(job.text1, "Completed");
        EXPECT_STREQ(job.text2, "Finished");
        EXPECT_STREQ(job.text3, "None");
        EXPECT_EQ(job.state, 3);
        EXPECT_EQ(job.unsigned1, 4294967295u);
        EXPECT_EQ(job.unsigned2, 7u);
    }
    // The next read asks again: the memo lasts one read.
    ASSERT_EQ(s.status.job_count(1, &count), kOk);
    EXPECT_EQ(s.status.localised_text_requests(), 3u);
}

// A job's name and localised texts come whole beside the record (shared
// texts too), whose fields keep what a C string of their width holds; a
// job kind leaves out the texts of the jobs it leaves out.
TEST(DeviceStatus, JobTextsComeWhole) {
    using namespace std::string_literals;
    StatusOnScriptedNetwork s;
    put_texts(s.agent);
    const std::string long_text(300, 'L');
    // Replaces the shared text for value 3, so every job's text1 carries the long text.
    s.agent.put("1.3.6.1.4.1.46712.8.51.5.1.1.4.1.3.106", long_text);
    put_job(s.agent, "1.1.1.1.1.1.1.1", 1, "first");
    put_job(s.agent, "2.2.2.2.2.2.2.2", 17, "second");
    put_job(s.agent, "3.3.3.3.3.3.3.3", 1, "third");
    // A name with embedded NULs; record_text must return all four octets, which a C string would
    // cut at the first.
    s.agent.put(std::string(kJobs) + ".6.1.1.3.1.8.3.3.3.3.3.3.3.3", "\0t\0h"s);
    s.agent.remove(std::string(kJobs) + ".6.1.1.6.1.8.3.3.3.3.3.3.3.3");
    std::int32_t count = 0;
    ASSERT_EQ(s.status.job_count(1, &count), kOk);
    ASSERT_EQ(count, 2);
    // field is the byte offset of a JOVJobInfo member. A null pointer left by record_text reads as
    // "(none)", so it cannot pass for an empty text.
    const auto whole = [&](std::int32_t index, std::size_t field) -> std::string {
        const std::string* octets = nullptr;
        EXPECT_EQ(s.status.record_text(JOV_TABLE_JOB, index, static_cast<std::int32_t>(field), &octets), kOk);
        return octets != nullptr ? *octets : "(none)";
    };
    for (std::int32_t i = 0; i < count; ++i) {
        EXPECT_EQ(whole(i, offsetof(JOVJobInfo, text1)), long_text);
        JOVJobInfo job{};
        ASSERT_EQ(s.status.job(i, &job), kOk);
        EXPECT_EQ(std::string(job.text1), long_text.substr(0, 255));
    }
    EXPECT_EQ(whole(0, offsetof(JOVJobInfo, name)), "first");
    EXPECT_EQ(whole(0, offsetof(JOVJobInfo, text2)), "Finished");
    EXPECT_EQ(whole(0, offsetof(JOVJobInfo, text3)), "None");
    EXPECT_EQ(whole(1, offsetof(JOVJobInfo, name)), "\0t\0h"s);
    EXPECT_EQ(whole(1, offsetof(JOVJobInfo, text2)), "");  // its column left out
    const std::string* octets = nullptr;
    // Only two jobs were kept, so index 2 is out of range.
    EXPECT_EQ(s.status.record_text(JOV_TABLE_JOB, 2, offsetof(JOVJobInfo, name), &octets), kErrIndexRange);
    // jobId has no whole text beside the record, so asking for it is a bad argument.
    EXPECT_EQ(s.status.record_text(JOV_TABLE_JOB, 0, offsetof(JOVJobInfo, jobId), &octets), kErrBadArgument);
}

TEST(DeviceStatus, FailedCountsLeaveNoRecordsAndPrinterInfoKeepsTheOutput) {
    StatusOnScriptedNetwork s;
    // Silences every object under 1.3.6.1.2.1, the subtree the storage and printer reads use here.
    s.agent.silent_under("1.3.6.1.2.1");
    std::int32_t count = -1;
    EXPECT_EQ(s.status.storage_count(&count), kErrTimeout);
    EXPECT_EQ(count, 0);
    JOVStorageInfo storage{};
    EXPECT_EQ(s.status.storage(0, &storage), kErrIndexRange);
    EXPECT_EQ(s.status.storage(-1, &storage), kErrIndexRange);
    // Preset values that a failed printer_info must leave in place.
    JOVPrinterInfo printer{7, {9, 9, 9, 9}};
    EXPECT_EQ(s.status.printer_info(&printer), kErrTimeout);
    EXPECT_EQ(printer.status, 7);
    EXPECT_EQ(printer.errorState[0], 9);
}

// A walk that stops answering part-way: a status table keeps nothing (its
// records are one whole walk or none), the job table keeps the jobs read.
TEST(DeviceStatus, AReadThatFailsPartWay) {
    StatusOnScriptedNetwork s;
    const std::string alerts = "1.3.6.1.2.1.43.18.1.1";
    for (const char* row : {"1.1", "1.2", "1.3"}) {
        // Three alert rows, with integer columns 2 and 4 to 7 and a text in column 8.
        for (const char* column : {"2", "4", "5", "6", "7"}) s.agent.put(alerts + "." + column + "." + row, "1", pms_tag::kInteger);
        s.agent.put(alerts + ".8." + row, "alert");
    }
    put_texts(s.agent);
    put_job(s.agent, "1.1.1.1.1.1.1.1", 1, "first");
    put_job(s.agent, "2.2.2.2.2.2.2.2", 1, "second");
    put_job(s.agent, "3.3.3.3.3.3.3.3", 1, "third");
    // The third request of a walk (after two rows) gets no answer.
    int walk_answers = 0;
    s.agent.change_answers([&](Datagram& answer) {
        const std::string& first = s.agent.requests.back().oids.front();
        const bool walk = first.rfind(alerts + ".2", 0) == 0 || first.rfind(std::string(kJobs) + ".6.1.1.4", 0) == 0;
        if (walk && ++walk_answers == 3) answer.bytes.clear();
    });

    std::int32_t count = -1;
    EXPECT_EQ(s.status.alert_count(&count), kErrTimeout);
    EXPECT_EQ(count, 0);
    JOVAlertInfo alert{};
    EXPECT_EQ(s.status.alert(0, &alert), kErrIndexRange);

    // Resets the count so the job walk also loses its third answer; the alert walk already used up
    // the first three.
    walk_answers = 0;
    EXPECT_EQ(s.status.job_count(0, &count), kErrTimeout);
    // Two job rows arrived before the dropped answer and are kept, unlike the alerts.
    EXPECT_EQ(count, 2);
    JOVJobInfo job{};
    ASSERT_EQ(s.status.job(1, &job), kOk);
    EXPECT_STREQ(job.name, "second");
    EXPECT_EQ(s.status.job(2, &job), kErrIndexRange);
}

TEST(DeviceStatus, PrinterErrorBitsAreTheFirstFourOctetsOfTheLastRow) {
    const struct {
        std::string octets;
        unsigned char want[4];
    } cases[] = {
        {"\x80", {0x80, 0, 0, 0}},
        {std::string("\x00\x04", 2), {0, 0x04, 0, 0}},
        {"\x20\x04\x01\x02\x03", {0x20, 0x04, 0x01, 0x02}},
        {"", {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        StatusOnScriptedNetwork s;
        // Two rows, each a status in column 1 and error octets in column 2. Only the second row's
        // values may show in the result.
        s.agent.put("1.3.6.1.2.1.25.3.5.1.1.1", "4", pms_tag::kInteger);
        s.agent.put("1.3.6.1.2.1.25.3.5.1.2.1", "\xff\xff");
        s.agent.put("1.3.6.1.2.1.25.3.5.1.1.2", "3", pms_tag::kInteger);
        s.agent.put("1.3.6.1.2.1.25.3.5.1.2.2", c.octets);
        JOVPrinterInfo printer{};
        ASSERT_EQ(s.status.printer_info(&printer), kOk);
        EXPECT_EQ(printer.status, 3);
        // On a failure the message shows the octet string's length, which tells apart the short,
        // empty and long cases.
        EXPECT_EQ(std::memcmp(printer.errorState, c.want, 4), 0) << c.octets.size();
    }
}

TEST(DeviceStatus, OnlyTonerCountsAsToner) {
    StatusOnScriptedNetwork s;
    // Only row 3 has type 3, so toner_count must be 1 and its description "supply 3".
    const char* supplies[][2] = {{"1", "4"}, {"2", "5"}, {"3", "3"}};  // waste, ink, toner
    for (const auto& [row, type] : supplies) {
        const std::string index = std::string(".1.") + row;
        s.agent.put("1.3.6.1.2.1.43.11.1.1.5" + index, type, pms_tag::kInteger);
        s.agent.put("1.3.6.1.2.1.43.11.1.1.6" + index, std::string("supply ") + row);
        s.agent.put("1.3.6.1.2.1.43.11.1.1.7" + index, "13", pms_tag::kInteger);
        s.agent.put("1.3.6.1.2.1.43.11.1.1.8" + index, "100", pms_tag::kInteger);
        s.agent.put("1.3.6.1.2.1.43.11.1.1.9" + index, "-3", pms_tag::kInteger);
    }
    std::int32_t count = 0;
    ASSERT_EQ(s.status.toner_count(&count), kOk);
    ASSERT_EQ(count, 1);
    JOVTonerInfo toner{};
    ASSERT_EQ(s.status.toner(0, &toner), kOk);
    EXPECT_STREQ(toner.description, "supply 3");
    // The level stays signed: -3, not a wrapped unsigned value.
    EXPECT_EQ(toner.level, -3);
}

TEST(DeviceStatus, CancelSetsTheJobsObjectWithTheWriteCommunity) {
    const struct {
        const char* write_community;  // null: the default
        std::string job_id;
        const char* index;  // the job's rows
        const char* oid;
        const char* community;
    } cases[] = {
        {nullptr, "\x01\x02\x03\x04\x05\x06\x07\x08", "1.8.1.2.3.4.5.6.7.8",
         "1.3.6.1.4.1.46712.8.76.3.2.1.1.101.8.1.2.3.4.5.6.7.8", "private"},
        {"sesame", "J\x80\xFF", "1.3.74.128.255", "1.3.6.1.4.1.46712.8.76.3.2.1.1.101.3.74.128.255", "sesame"},
    };
    for (const auto& c : cases) {
        StatusOnScriptedNetwork s;
        put_job_at(s.agent, c.index, 1, "the job");
        // Gives the SET target a value so the agent accepts the write.
        s.agent.put(c.oid, "0", pms_tag::kInteger);
        // A read community distinct from the write one shows which community each request used.
        // With no write community set, the first case expects "private".
        s.status.set_read_community("reader");
        if (c.write_community != nullptr) s.status.set_write_community(c.write_community);
        EXPECT_EQ(s.status.cancel_job(c.job_id.c_str()), kOk);
        // The job's rows read again with the read community, then the SET.
        ASSERT_GE(s.agent.requests.size(), 2u);
        // Every request but the last is a GetNext with the read community.
        for (std::size_t i = 0; i + 1 < s.agent.requests.size(); ++i) {
            EXPECT_EQ(s.agent.requests[i].type, pms_pdu_type::kGetNextRequest);
            EXPECT_EQ(s.agent.requests[i].community, "reader");
        }
        EXPECT_EQ(s.agent.requests.back().type, pms_pdu_type::kSetRequest);
        EXPECT_EQ(s.agent.requests.back().oids[0], c.oid);
        EXPECT_EQ(s.agent.requests.back().community, c.community);
    }
    StatusOnScriptedNetwork refused;  // a job the write community may not cancel: the agent's noSuchName
    // No value is put at this job's cancel OID, so the SET fails. cancel_job returns kErrNotFound
    // and logs the result.
    put_job_at(refused.agent, "1.7.110.111.116.104.105.110.103", 1, "nothing");
    LogCapture log;
    EXPECT_EQ(refused.status.cancel_job("nothing"), kErrNotFound);
    EXPECT_TRUE(log.contains("pGetData->set_data(): result -7"));
    // A null id is rejected before any request.
    EXPECT_EQ(refused.status.cancel_job(nullptr), kErrBadArgument);
}

// A printer whose tables never end (each GetNext answers the next row) costs
// one read a bounded number of exchanges, and the records kept are what it
// read.
TEST(DeviceStatus, ATableThatNeverEndsCostsABoundedRead) {
    for (const char* entry : {"1.3.6.1.2.1.43.18.1.1", "1.3.6.1.2.1.43.11.1.1"}) {
        SCOPED_TRACE(entry);
        StatusOnScriptedNetwork s;
        // Each GetNext under the entry answers a further row, so only the read's own row bound
        // stops it.
        s.agent.endless_under(entry);
        std::int32_t count = -1;
        const bool alerts = std::string(entry).find(".18.") != std::string::npos;
        EXPECT_EQ(alerts ? s.status.alert_count(&count) : s.status.toner_count(&count), kOk);
        // All kMaxTableRows alert rows are kept. Endless supply rows carry no type 3, so no toner
        // is counted.
        EXPECT_EQ(count, alerts ? static_cast<std::int32_t>(kMaxTableRows) : 0);  // no supply of type 3
        // At most one datagram more than the row bound is sent.
        EXPECT_LE(s.network.sent().size(), kMaxTableRows + 1);
    }
}
