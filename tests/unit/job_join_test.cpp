// Jobs and their identifiers through the scripted network, in the shapes
// printers give them: identifiers of one to eight octets mixed, a job or
// identifier row of another length first, a missing or extra identifier
// row, a table that changes between the listing and the cancel. No job
// ever shows, or is cancelled by, another job's identifier.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "fake_network.h"
#include "log_capture.h"
#include "plugin/device_status.h"
#include "plugin/job_join.h"
#include "table_agent.h"
#include "tolvcomm/pdu.h"
#include "tolvcomm/result_codes.h"
#include "tolvcomm/value.h"

using namespace tolv;
using namespace tolv::plugin;
using namespace tolv::testing;
using P = IPmcNetworkAddress;

namespace {
const std::string kJobs = "1.3.6.1.4.1.46712.8.59.";
const std::string kCancel = "1.3.6.1.4.1.46712.8.76.3.2.1.1.101.";

// A job: its identifier's octets and, told apart per job, its reason
// (text3, from the identifier table), its first time's year (identifier
// table) and its first count (the job table's extension).
struct Job {
    std::vector<int> id;
    const char* name;
    int number = 0;  // its number on device 1, for a table indexed by number
};

std::string octets_of(const std::vector<int>& id) {
    std::string text = std::to_string(id.size());
    for (const int octet : id) text += "." + std::to_string(octet);
    return text;
}
std::string id_index(const Job& job) { return "1." + octets_of(job.id); }
std::string id_text(const Job& job) { return std::string(job.id.begin(), job.id.end()); }
int tag_of(const Job& job) { return job.name[0] - 'A'; }  // 0 for "A...", 1 for "B..."

// What tells a job's rows apart: its reason text, year and count.
std::string reason_text(int tag) { return "reason " + std::to_string(tag); }
int year_of(int tag) { return 2000 + tag; }
unsigned count_of(int tag) { return 100u + static_cast<unsigned>(tag); }

struct Printer {
    Printer() {
        EXPECT_EQ(status.init(P::IPv4, "10.0.0.7", nullptr, 1000, 0, 0), kOk);
        agent.put("1.3.6.1.4.1.46712.8.51.3.1.1.1.1", "2", pms_tag::kInteger);
        agent.put("1.3.6.1.4.1.46712.8.51.4.1.1.7.1.2", "106", pms_tag::kInteger);
        for (int tag = 0; tag < 10; ++tag) {
            agent.put("1.3.6.1.4.1.46712.8.51.5.1.1.4.1." + std::to_string(30 + tag) + ".106", reason_text(tag));
        }
    }
    // The job table's rows (and its extension's, unless left out) at `index`.
    void put_job_rows(const Job& job, const std::string& index, bool extension = true) {
        agent.put(kJobs + "6.1.1.3." + index, job.name);
        agent.put(kJobs + "6.1.1.4." + index, "1.3.6.1.4.1.46712.8.58.2.1", pms_tag::kObjectIdentifier);
        agent.put(kJobs + "6.1.1.9." + index, "1", pms_tag::kInteger);
        if (!extension) return;
        agent.put(kJobs + "16.1.1.5." + index, std::to_string(count_of(tag_of(job))), pms_tag::kGauge32);
    }
    void put_id_rows(const Job& job, int tag) {
        agent.put(kJobs + "10.1.1.7." + id_index(job), std::to_string(30 + tag), pms_tag::kInteger);
        const int year = year_of(tag);
        agent.put(kJobs + "10.1.1.10." + id_index(job), std::string{static_cast<char>(year >> 8), static_cast<char>(year & 0xFF), 1, 1, 0, 0, 0, 0});
    }
    void remove_job(const std::string& index) {
        for (const char* column : {"6.1.1.3.", "6.1.1.4.", "6.1.1.9.", "16.1.1.5."}) agent.remove(kJobs + column + index);
    }
    void remove_id(const Job& job) {
        agent.remove(kJobs + "10.1.1.7." + id_index(job));
        agent.remove(kJobs + "10.1.1.10." + id_index(job));
    }
    // Jobs indexed by their identifier in every table.
    void put_alike(const Job& job, bool id_rows = true) {
        put_job_rows(job, id_index(job));
        if (id_rows) put_id_rows(job, tag_of(job));
        agent.put(kCancel + octets_of(job.id), "0", pms_tag::kInteger);
    }
    // Jobs indexed by device and number, the identifier table by identifier.
    void put_numbered(const Job& job) {
        put_job_rows(job, "1." + std::to_string(job.number));
        put_id_rows(job, tag_of(job));
        agent.put(kCancel + octets_of(job.id), "0", pms_tag::kInteger);
    }

    // name -> "jobId|text3|year|count" of every job read.
    std::map<std::string, std::string> jobs() {
        std::map<std::string, std::string> read;
        std::int32_t count = 0;
        EXPECT_EQ(status.job_count(0, &count), kOk);
        for (std::int32_t i = 0; i < count; ++i) {
            JOVJobInfo job{};
            EXPECT_EQ(status.job(i, &job), kOk);
            read[job.name] = std::string(job.jobId) + "|" + job.text3 + "|" + std::to_string(job.time1.year) + "|" +
                             std::to_string(job.unsigned1);
        }
        return read;
    }
    bool sent_a_set() const {
        for (const Request& request : agent.requests) {
            if (request.type == pms_pdu_type::kSetRequest) return true;
        }
        return false;
    }
    // The OID of the last SetRequest ("" for none).
    std::string set_oid() const {
        std::string oid;
        for (const Request& request : agent.requests) {
            if (request.type == pms_pdu_type::kSetRequest) oid = request.oids.front();
        }
        return oid;
    }

    FakeNetwork network;
    TableAgent agent{network};
    CJOVDeviceStatus status;
};

// As the job reads when every row of it is where it belongs.
std::string whole(const Job& job) {
    const int tag = tag_of(job);
    return id_text(job) + "|" + reason_text(tag) + "|" + std::to_string(year_of(tag)) + "|" +
           std::to_string(count_of(tag));
}

const Job kOne{{0x41}, "A one octet", 1};
const Job kThree{{0x42, 0x43, 0x44}, "B three octets", 2};
const Job kFive{{0x45, 0x46, 0x47, 0x48, 0x49}, "C five octets", 3};
const Job kEight{{0x4A, 0x31, 0x30, 0x30, 0x32, 0x41, 0x42, 0x43}, "D eight octets", 4};
const Job kTwo{{0x5A, 0x5A}, "E two octets", 5};
}  // namespace

// Both tables indexed by the identifier, of one to eight octets mixed: every
// job keeps its own identifier, reason, time and count whichever row each
// table starts with (the walk reads a table by the order of its rows when
// their first rows differ in length).
TEST(JobJoin, TablesIndexedByTheIdentifierJoinByIndexWhateverItsLength) {
    const struct {
        const char* what;
        void (*shape)(Printer&);
        std::map<std::string, std::string> want;
    } cases[] = {
        {"every job in every table",
         [](Printer& p) {
             for (const Job& job : {kOne, kThree, kFive, kEight}) p.put_alike(job);
         },
         {{kOne.name, whole(kOne)}, {kThree.name, whole(kThree)}, {kFive.name, whole(kFive)},
          {kEight.name, whole(kEight)}}},
        {"the first job (one octet) without its identifier rows",
         [](Printer& p) {
             p.put_alike(kOne, false);
             for (const Job& job : {kThree, kFive, kEight}) p.put_alike(job);
         },
         {{kOne.name, "A||0|100"}, {kThree.name, whole(kThree)}, {kFive.name, whole(kFive)},
          {kEight.name, whole(kEight)}}},
        {"an identifier row of another length (an ended job's) before the first job",
         [](Printer& p) {
             p.put_id_rows(kTwo, 9);
             for (const Job& job : {kThree, kFive, kEight}) p.put_alike(job);
         },
         {{kThree.name, whole(kThree)}, {kFive.name, whole(kFive)}, {kEight.name, whole(kEight)}}},
        {"a first job row of another length that the extension lacks",
         [](Printer& p) {
             p.put_job_rows(kOne, id_index(kOne), false);
             p.put_id_rows(kOne, tag_of(kOne));
             p.agent.put(kCancel + octets_of(kOne.id), "0", pms_tag::kInteger);
             for (const Job& job : {kThree, kFive, kEight}) p.put_alike(job);
         },
         {{kOne.name, "A|reason 0|2000|4294967295"}, {kThree.name, whole(kThree)}, {kFive.name, whole(kFive)},
          {kEight.name, whole(kEight)}}},
        {"identifier rows the job table lacks between its rows",
         [](Printer& p) {
             p.put_alike(kThree);
             p.put_id_rows(kTwo, 9);
             p.put_alike(kEight);
             p.put_id_rows(Job{{1, 2, 3, 4, 5, 6, 7}, "G"}, 8);
         },
         {{kThree.name, whole(kThree)}, {kEight.name, whole(kEight)}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Printer p;
        c.shape(p);
        EXPECT_EQ(p.jobs(), c.want);
        // Each listed identifier cancels its own job.
        for (const Job& job : {kOne, kThree, kFive, kEight}) {
            if (c.want.count(job.name) == 0) continue;
            EXPECT_EQ(p.status.cancel_job(id_text(job).c_str()), kOk) << job.name;
            EXPECT_EQ(p.set_oid(), kCancel + octets_of(job.id)) << job.name;
        }
    }
}

// A job table indexed by device and number: only the order of the rows
// pairs jobs with identifiers. That pairing holds only when every job has
// an identifier row of its device and none is left over; otherwise no job
// shows an identifier, and none is cancelled by one.
TEST(JobJoin, JobsPairedByOrderOnlyWhenEveryRowPairs) {
    const auto unpaired = [](const Job& job) {
        return std::string("||0|") + std::to_string(count_of(tag_of(job)));
    };
    const struct {
        const char* what;
        void (*shape)(Printer&);
        bool paired;
    } cases[] = {
        {"every job with its identifier row", [](Printer&) {}, true},
        {"the first identifier row missing", [](Printer& p) { p.remove_id(kOne); }, false},
        {"an extra identifier row first", [](Printer& p) { p.put_id_rows(Job{{0x01}, "G"}, 8); }, false},
        {"an extra identifier row last", [](Printer& p) { p.put_id_rows(Job{{255, 255, 255, 255, 255, 255, 255, 255}, "G"}, 8); },
         false},
        {"the first identifier row missing, one left over last and a row of the time column alone after it",
         [](Printer& p) {
             p.remove_id(kOne);
             p.put_id_rows(Job{{255, 255, 255, 255, 255, 255, 255, 255}, "G"}, 8);
             p.agent.put(kJobs + "10.1.1.10.2.1.1", std::string{7, static_cast<char>(0xD0), 1, 1, 0, 0, 0, 0});
         },
         false},
        {"an identifier row of another device",
         [](Printer& p) {
             p.remove_id(kEight);
             p.agent.put(kJobs + "10.1.1.7.2." + octets_of(kEight.id), "33", pms_tag::kInteger);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Printer p;
        for (const Job& job : {kOne, kThree, kFive, kEight}) p.put_numbered(job);
        c.shape(p);
        LogCapture log;
        const std::map<std::string, std::string> read = p.jobs();
        for (const Job& job : {kOne, kThree, kFive, kEight}) {
            ASSERT_EQ(read.count(job.name), 1u) << job.name;
            EXPECT_EQ(read.at(job.name), c.paired ? whole(job) : unpaired(job)) << job.name;
        }
        EXPECT_EQ(log.contains("do not pair row for row"), !c.paired);
        // A cancel by an identifier that pairs with no job for certain is
        // refused before anything is sent.
        for (const Job& job : {kOne, kEight}) {
            EXPECT_EQ(p.status.cancel_job(id_text(job).c_str()), c.paired ? kOk : kErrNotFound) << job.name;
            EXPECT_EQ(p.set_oid(), c.paired ? kCancel + octets_of(job.id) : "") << job.name;
        }
    }
}

// Between the listing and the cancel the printer's tables change: the
// cancel reads the job's rows again just before its SET, and sends it only
// when the identifier still names the job listed.
TEST(JobJoin, ACancelAfterTheTablesChangedNeverHitsAnotherJob) {
    const struct {
        const char* what;
        bool numbered;
        void (*change)(Printer&);
        bool cancelled;
    } cases[] = {
        {"unchanged, indexed alike", false, [](Printer&) {}, true},
        {"unchanged, indexed by number", true, [](Printer&) {}, true},
        {"another job listed before it ended", false, [](Printer& p) { p.remove_job(id_index(kOne)); }, true},
        {"the job ended", false,
         [](Printer& p) {
             p.remove_job(id_index(kThree));
             p.remove_id(kThree);
         },
         false},
        {"the job ended and a new job took its identifier", false,
         [](Printer& p) { p.agent.put(kJobs + "6.1.1.3." + id_index(kThree), "someone else's job"); }, false},
        {"indexed by number: the job row before it ended, its identifier row not yet", true,
         [](Printer& p) { p.remove_job("1.1"); }, false},
        {"indexed by number: the job before it ended, the rows renumbered", true,
         [](Printer& p) {
             for (const Job& job : {kOne, kThree, kFive, kEight}) p.remove_job("1." + std::to_string(job.number));
             p.remove_id(kOne);
             for (const Job& job : {kThree, kFive, kEight}) p.put_job_rows(job, "1." + std::to_string(job.number - 1));
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Printer p;
        for (const Job& job : {kOne, kThree, kFive, kEight}) {
            if (c.numbered) {
                p.put_numbered(job);
            } else {
                p.put_alike(job);
            }
        }
        ASSERT_EQ(p.jobs().at(kThree.name), whole(kThree));
        c.change(p);
        LogCapture log;
        EXPECT_EQ(p.status.cancel_job(id_text(kThree).c_str()), c.cancelled ? kOk : kErrNotFound);
        EXPECT_EQ(p.set_oid(), c.cancelled ? kCancel + octets_of(kThree.id) : "");
        EXPECT_EQ(log.contains("cancel refused"), !c.cancelled);
    }
}

// A host that cancels without listing first (a command line given the
// identifier) gets the same check: the identifier must name one job now.
TEST(JobJoin, ACancelWithoutAListingChecksTheIdentifierToo) {
    Printer alike;
    for (const Job& job : {kOne, kThree}) alike.put_alike(job);
    EXPECT_EQ(alike.status.cancel_job(id_text(kThree).c_str()), kOk);
    EXPECT_EQ(alike.set_oid(), kCancel + octets_of(kThree.id));
    EXPECT_EQ(alike.status.cancel_job(id_text(kFive).c_str()), kErrNotFound);  // no such job

    Printer shifted;  // an extra identifier row: nothing pairs for certain
    for (const Job& job : {kOne, kThree}) shifted.put_numbered(job);
    shifted.put_id_rows(Job{{0x01}, "G"}, 8);
    EXPECT_EQ(shifted.status.cancel_job(id_text(kThree).c_str()), kErrNotFound);
    EXPECT_FALSE(shifted.sent_a_set());
}

TEST(JobJoin, IdentifierForm) {
    const struct {
        const char* index;
        bool form;
    } cases[] = {
        {"1.1.65", true}, {"2.8.1.2.3.4.5.6.7.8", true}, {"1.3.0.0.255", true}, {"1.12.1.2.3.4.5.6.7.8.9.10.11.12", true},
        {"1.2", false},    // device and job number
        {"1.0", false},    // no octet
        {"1.2.65", false}, // the length names more octets than follow
        {"1.1.256", false}, {"1..1.65", false}, {"", false}, {"1.1.x", false},
    };
    for (const auto& c : cases) EXPECT_EQ(identifier_form(c.index), c.form) << c.index;
}

// Identifier rows a printer should not have but may: an identifier of no
// octet, one of more octets than an identifier holds, one identifier on two
// devices, identifiers that are prefixes of each other. No job shows
// another job's identifier, and a cancel reaches only the job listed.
TEST(JobJoin, OddIdentifierRowsNeverLendAJobAnotherJobsIdentifier) {
    const Job kA{{0x41}, "A prefix one", 1};
    const Job kAB{{0x41, 0x42}, "B prefix two", 2};
    const Job kABC{{0x41, 0x42, 0x43}, "C prefix three", 3};
    const Job kNine{{0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F, 0x50, 0x51, 0x52}, "D nine octets", 4};
    const Job kNinesHead{{0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F, 0x50, 0x51}, "E its first eight", 5};
    {
        SCOPED_TRACE("an identifier row of no octet first, the second job without identifier rows");
        Printer p;
        p.agent.put(kJobs + "10.1.1.7.1.0", "39", pms_tag::kInteger);
        p.put_alike(kA);
        p.put_alike(kAB, false);
        // Joined by index: that row joins no job, and the second job has
        // its own identifier (its index) and nothing of the first's.
        EXPECT_EQ(p.jobs(), (std::map<std::string, std::string>{{kA.name, whole(kA)}, {kAB.name, "AB||0|101"}}));
        EXPECT_EQ(p.status.cancel_job("A"), kOk);
        EXPECT_EQ(p.set_oid(), kCancel + octets_of(kA.id));
    }
    {
        SCOPED_TRACE("identifiers that are prefixes of each other, longest first in the job table's order");
        Printer p;
        for (const Job& job : {kABC, kAB, kA}) p.put_alike(job);
        EXPECT_EQ(p.jobs(), (std::map<std::string, std::string>{
                                {kA.name, whole(kA)}, {kAB.name, whole(kAB)}, {kABC.name, whole(kABC)}}));
        for (const Job& job : {kAB, kA, kABC}) {
            EXPECT_EQ(p.status.cancel_job(id_text(job).c_str()), kOk) << job.name;
            EXPECT_EQ(p.set_oid(), kCancel + octets_of(job.id)) << job.name;
        }
    }
    {
        // A job's identifier is read as its first eight octets, so both
        // jobs show one identifier: a cancel by it cannot tell them apart.
        SCOPED_TRACE("an identifier of nine octets beside one of its first eight");
        Printer p;
        for (const Job& job : {kNinesHead, kNine}) p.put_alike(job);
        const std::map<std::string, std::string> read = p.jobs();
        EXPECT_EQ(read.at(kNinesHead.name), whole(kNinesHead));
        EXPECT_EQ(p.status.cancel_job(id_text(kNinesHead).c_str()), kErrNotFound);
        EXPECT_FALSE(p.sent_a_set());
    }
    {
        SCOPED_TRACE("one identifier on two devices");
        Printer p;
        p.put_alike(kAB);
        p.put_job_rows(kABC, "2." + octets_of(kAB.id));
        p.agent.put(kJobs + "10.1.1.7.2." + octets_of(kAB.id), "32", pms_tag::kInteger);
        p.jobs();
        EXPECT_EQ(p.status.cancel_job(id_text(kAB).c_str()), kErrNotFound);
        EXPECT_FALSE(p.sent_a_set());
    }
}
