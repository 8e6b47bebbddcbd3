// Plug-in contexts used on several threads at once, each its own, as tolv
// serve uses them: every thread reads the right records (also under
// ThreadSanitizer).
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tolvcomm/result_codes.h"
#include "tolvprobe/jov.h"

using namespace tolv;

TEST(PrinterThreads, ContextsOnSeveralThreadsAtOnce) {
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&good, t] {
            // Two threads on the supported printer, two on the long job table.
            const char* address = t % 2 == 0 ? "127.0.0.2" : "127.0.0.5";
            void* handle = nullptr;
            if (JOVInit(&handle) != kOk) return;
            bool ok = JOVInitDevice(handle, address, 1, 3000, 1) == kOk;
            for (int round = 0; ok && round < 3; ++round) {
                std::int32_t count = 0;
                ok = JOVGetNumberOfTonerInfo(handle, &count) == kOk && count == (t % 2 == 0 ? 4 : 1);
                char name[256] = "";
                ok = ok && JOVRefreshOptions(handle) == kOk &&
                     JOVGetOptionValueString(handle, "NetWareSAPUnitName", 0, name) == kOk &&
                     (t % 2 == 0 ? std::string(name) == "QT58_3F_EAST" : std::string(name) == std::string(255, 'W'));
                ok = ok && JOVGetNumberOfJobInfo(handle, 0, &count) == kOk && count == (t % 2 == 0 ? 6 : 240);
            }
            JOVUnInit(handle);
            if (ok) ++good;
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(good.load(), 4);
}
