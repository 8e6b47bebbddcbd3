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

// What one session gave: each call's result, then what the records hold.
struct Outcome {
    std::vector<std::int32_t> results;
    std::vector<std::string> records;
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
        out.records.push_back(std::string(a) + " " + b + " " + c);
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
    ASSERT_TRUE(agent.load(std::string(TOLV_SOURCE_DIR) + "/sim/printers/qt58-sparse/public.snmprec"));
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
        for (const std::string& record : got.records) {
            EXPECT_NE(std::find(reference.records.begin(), reference.records.end(), record), reference.records.end())
                << record;
        }
        if (::testing::Test::HasFailure()) break;
    }
    if (from == nullptr) {
        EXPECT_GT(failures, 100);
    }
}
