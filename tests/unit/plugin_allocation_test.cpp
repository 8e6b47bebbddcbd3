// A whole plug-in session through the scripted network, run once for every
// allocation it makes with exactly that allocation failing: the library's
// own and those of the standard containers (this program replaces the
// global operator new so that the injector reaches them too). Every call
// must answer as without the failure or with -3; a count or refresh that
// answers 0 must have every record; nothing may crash or leak (the
// sanitizer build checks).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "common/allocation.h"
#include "fake_network.h"
#include "table_agent.h"
#include "tolvcomm/result_codes.h"
#include "tolvprobe/jov.h"

void* operator new(std::size_t bytes) {
    if (tolv::allocation_should_fail()) throw std::bad_alloc();
    if (void* block = std::malloc(bytes == 0 ? 1 : bytes)) return block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t bytes) { return operator new(bytes); }
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
    if (tolv::allocation_should_fail()) return nullptr;
    return std::malloc(bytes == 0 ? 1 : bytes);
}
void* operator new[](std::size_t bytes, const std::nothrow_t& tag) noexcept { return operator new(bytes, tag); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }

using namespace tolv;
using namespace tolv::testing;

namespace {
// The test's own bookkeeping allocates with the injector paused.
using Paused = fault_injection::Pause;

// The supported model with one or two rows in every table it has (each run
// of the session costs one allocation more than the last, so the printer is
// kept small), one column left out and a job with a four-octet identifier.
void put_small_printer(TableAgent& agent) {
    constexpr std::int32_t kInt = 2, kOid = 6, kGauge = 66;
    const std::string vendor = "1.3.6.1.4.1.46712.8.";
    agent.put("1.3.6.1.2.1.1.2.0", "1.3.6.1.4.1.32473.1.1.2.1.3.7.86.84.45.81.84.53.56.1", kOid);
    agent.put("1.3.6.1.2.1.1.5.0", "SMALL");
    agent.put("1.3.6.1.2.1.25.2.2.0", "4096", kInt);
    for (const char* row : {"1", "2"}) {
        agent.put(std::string("1.3.6.1.2.1.25.2.3.1.1.") + row, row, kInt);
        agent.put(std::string("1.3.6.1.2.1.25.2.3.1.2.") + row, "1.3.6.1.2.1.25.2.1.4", kOid);
        agent.put(std::string("1.3.6.1.2.1.25.2.3.1.3.") + row, "Disk");
        agent.put(std::string("1.3.6.1.2.1.25.2.3.1.5.") + row, "100", kGauge);
    }
    agent.put("1.3.6.1.2.1.25.3.2.1.1.1", "1", kInt);
    agent.put("1.3.6.1.2.1.25.3.2.1.2.1", "1.3.6.1.2.1.25.3.1.3", kOid);
    agent.put("1.3.6.1.2.1.25.3.2.1.3.1", "Printer Controller v1.2.3 - Processor");
    agent.put("1.3.6.1.2.1.25.3.5.1.1.1", "3", kInt);
    agent.put("1.3.6.1.2.1.25.3.5.1.2.1", std::string("\x01\x00", 2));
    agent.put("1.3.6.1.2.1.43.5.1.1.2.1", "1", kInt);
    agent.put("1.3.6.1.2.1.43.7.1.1.4.1.1", "106", kInt);
    agent.put("1.3.6.1.2.1.43.8.2.1.2.1.1", "4", kInt);
    agent.put("1.3.6.1.2.1.43.8.2.1.13.1.1", "Tray 1");
    agent.put("1.3.6.1.2.1.43.9.2.1.2.1.1", "3", kInt);
    agent.put("1.3.6.1.2.1.43.9.2.1.7.1.1", "Out");
    agent.put("1.3.6.1.2.1.43.11.1.1.5.1.1", "3", kInt);
    agent.put("1.3.6.1.2.1.43.11.1.1.6.1.1", "Black Toner");
    agent.put("1.3.6.1.2.1.43.11.1.1.9.1.1", "40", kInt);
    agent.put("1.3.6.1.2.1.43.18.1.1.2.1.1", "4", kInt);
    agent.put("1.3.6.1.2.1.43.18.1.1.8.1.1", "Low toner");
    agent.put(vendor + "51.3.1.1.1.1", "1", kInt);
    agent.put(vendor + "51.4.1.1.7.1.1", "3", kInt);
    agent.put(vendor + "51.5.1.1.4.1.3.3", "Completed");
    const std::string job = ".1.4.74.66.45.55";
    agent.put(vendor + "59.6.1.1.3" + job, "Short job");
    agent.put(vendor + "59.6.1.1.4" + job, vendor + "58.2.3", kOid);
    agent.put(vendor + "59.6.1.1.5" + job, "3", kInt);
    agent.put(vendor + "59.6.1.1.9" + job, "1", kInt);
    agent.put(vendor + "59.10.1.1.7" + job, "3", kInt);
    agent.put(vendor + "59.16.1.1.4" + job, std::string("\x07\xea\x0c\x0d\x09\x00\x00\x00", 8));
    agent.put(vendor + "76.3.2.1.1.101.4.74.66.45.55", "0", kInt);
}

// What one session gave: each call's result, and what the records of each
// call hold (by the index of the call).
struct Outcome {
    std::vector<std::int32_t> results;
    std::vector<std::pair<std::size_t, std::string>> records;
    std::vector<std::string> records_of(std::size_t call) const {
        std::vector<std::string> out;
        for (const auto& [index, text] : records) {
            if (index == call) out.push_back(text);
        }
        return out;
    }
};

Outcome run_session() {
    Outcome out;
    const auto call = [&](std::int32_t result) {
        Paused paused;
        out.results.push_back(result);
        return result;
    };
    const auto keep = [&](const char* a, const char* b = "", const char* c = "") {
        Paused paused;
        out.records.emplace_back(out.results.size() - 1, std::string(a) + " " + b + " " + c);
    };
    void* handle = nullptr;
    if (call(JOVInit(&handle)) != kOk) return out;
    call(JOVCommandString(handle, "CmdSetCommunityWrite", "private"));
    call(JOVFindAddFilter(handle, "1.3.6.1.4.1.32473"));
    std::int32_t found = -1;
    if (call(JOVFindDeviceSNMP(handle, "10.0.0.7", 1, 500, 0, &found)) == kOk) {
        char address[64], model[64], reserved[64], object_id[64];
        while (JOVGetDeviceNext(handle, address, model, reserved, object_id) == 1) {
            keep("found", address, model);
        }
    }
    if (call(JOVInitDevice(handle, "10.0.0.7", 1, 500, 0)) == kOk) {
        if (call(JOVRefreshOptions(handle)) == kOk) {
            std::int32_t trays = 0;
            char name[256];
            JOVGetOptionValueInteger(handle, "NumberOfInputTray", 0, &trays);
            JOVGetOptionValueString(handle, "SysName", 0, name);
            Paused paused;
            keep("options", std::to_string(trays).c_str(), name);
        }
        std::int32_t count = 0;
        const auto table = [&](const char* what, std::int32_t result) {
            call(result);
            Paused paused;
            if (result == kOk) keep(what, std::to_string(count).c_str());
        };
        table("storage", JOVGetNumberOfStorageInfo(handle, &count));
        table("devices", JOVGetNumberOfDeviceInfo(handle, &count));
        table("input trays", JOVGetNumberOfInputTrayInfo(handle, &count));
        table("output trays", JOVGetNumberOfOutputTrayInfo(handle, &count));
        table("toner", JOVGetNumberOfTonerInfo(handle, &count));
        JOVTonerInfo toner{};
        if (count > 0 && JOVGetTonerInfo(handle, 0, &toner) == kOk) keep(toner.description);
        table("alerts", JOVGetNumberOfAlertInfo(handle, &count));
        JOVPrinterInfo printer{};
        call(JOVGetPrinterInfo(handle, &printer));
        std::int32_t charset = 0;
        call(JOVGetCharSet(handle, 0, &charset));
        table("jobs", JOVGetNumberOfJobInfo(handle, 0, &count));
        JOVJobInfo job{};
        if (count > 0 && JOVGetJobInfo(handle, 0, &job) == kOk) {
            keep(job.jobId, job.text1, job.name);
            call(JOVCancelJob(handle, job.jobId));
        }
    }
    JOVUnInit(handle);
    return out;
}
}  // namespace

TEST(PluginAllocationFailure, EveryCallOfASessionAnswersOrSaysOutOfMemory) {
    FakeNetwork network;
    TableAgent agent(network);
    put_small_printer(agent);
    const Outcome reference = run_session();
    ASSERT_EQ(reference.results.size(), 16u);
    for (const std::int32_t result : reference.results) ASSERT_EQ(result, kOk);

    // TOLV_SWEEP_FROM=N starts at allocation N (to look at one failure in a debugger).
    const char* from = std::getenv("TOLV_SWEEP_FROM");
    long failures = 0;
    for (long n = from != nullptr ? std::atol(from) : 0;; ++n) {
        fault_injection::fail_allocation_after(n);
        const Outcome got = run_session();
        const bool failed = fault_injection::successes_left() < 0;
        fault_injection::fail_allocation_after(-1);
        if (!failed) {
            EXPECT_EQ(got.results, reference.results) << "no allocation failed";
            EXPECT_EQ(got.records, reference.records);
            break;
        }
        ++failures;
        SCOPED_TRACE("allocation " + std::to_string(n) + " failed");
        for (std::size_t i = 0; i < got.results.size() && i < reference.results.size(); ++i) {
            EXPECT_TRUE(got.results[i] == reference.results[i] || got.results[i] == kErrNoMemory)
                << "call " << i << " answered " << got.results[i];
        }
        // What a call reported as done is complete: no record lost.
        for (std::size_t i = 0; i < got.results.size() && i < reference.results.size(); ++i) {
            if (got.results[i] == kOk) {
                EXPECT_EQ(got.records_of(i), reference.records_of(i)) << "call " << i;
            }
        }
        if (::testing::Test::HasFailure()) break;
    }
    if (from == nullptr) {
        EXPECT_GT(failures, 100);
    }
}
