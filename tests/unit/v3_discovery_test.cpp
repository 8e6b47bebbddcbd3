// The engines an SNMPv3 discovery found are asked side by side, a bounded
// number at a time: silent or spoofed engines cost one wait, not one each.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "session/v3_discovery.h"

using namespace tolv::v3;

TEST(V3DiscoveryThreads, EnginesAreAskedSideBySideABoundedNumberAtATime) {
    for (const std::size_t engines : {1u, 32u, 70u}) {
        SCOPED_TRACE(engines);
        std::vector<EngineAsk> asks(engines);
        std::mutex lock;
        std::condition_variable changed;
        std::size_t running = 0;
        std::size_t most = 0;
        std::size_t done = 0;
        std::atomic<int> asked{0};
        ask_engines(asks, [&](EngineAsk& ask) {
            ++asked;
            std::unique_lock guard(lock);
            ++running;
            most = std::max(most, running);
            // Every ask of a batch waits until the whole batch runs (a silent
            // engine's time-out): asked one after the other, the first would
            // wait in vain.
            const std::size_t batch_end = std::min(engines, (done / kEnginesAtOnce + 1) * kEnginesAtOnce);
            changed.notify_all();
            changed.wait_for(guard, std::chrono::seconds(10), [&] { return running + done >= batch_end; });
            ask.result = static_cast<std::int32_t>(running);
            --running;
            ++done;
            changed.notify_all();
        });
        EXPECT_EQ(asked.load(), static_cast<int>(engines));
        EXPECT_EQ(most, std::min<std::size_t>(engines, kEnginesAtOnce));
    }
}
