// The engines an SNMPv3 discovery found are asked side by side, a bounded
// number at a time, within one deadline: silent, slow or spoofed engines
// cost one wait, not one each.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "probe_only_engines.h"
#include "session/session_dispatcher.h"
#include "session/v3_discovery.h"
#include "snmp/pdu.h"
#include "snmp/value_factory.h"
#include "test_objects.h"
#include "tolvcomm/result_codes.h"
#include "v3_users.h"

using namespace tolv::v3;
using tolv::testing::kShaAes;
using tolv::testing::ProbeOnlyEngines;
using tolv::testing::usm_target;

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

// Once the discovery's deadline has passed no batch starts: the engines
// left are counted as not asked and time out without an exchange.
TEST(V3DiscoveryThreads, NoBatchStartsAfterTheDeadline) {
    struct Case {
        const char* what;
        std::uint64_t deadline_ms;
        std::size_t started;
    };
    for (const Case c :
         {Case{"passed before the first batch", 0, 0}, Case{"passing during the first batch", 50, kEnginesAtOnce}}) {
        SCOPED_TRACE(c.what);
        std::vector<EngineAsk> asks(70);
        const tolv::Deadline deadline = tolv::Deadline::after_ms(c.deadline_ms);
        std::atomic<std::size_t> started{0};
        const std::size_t not_asked = ask_engines(
            asks,
            [&](EngineAsk& ask) {
                ++started;
                while (!deadline.passed()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                ask.result = tolv::kOk;
            },
            deadline);
        EXPECT_EQ(started.load(), c.started);
        EXPECT_EQ(not_asked, asks.size() - c.started);
        for (std::size_t i = 0; i < asks.size(); ++i) {
            EXPECT_EQ(asks[i].result, i < c.started ? tolv::kOk : tolv::kErrTimeout) << i;
        }
    }
}

// Every engine answers the probes, each one's own a while late, and none
// answers the request: asked one batch after the other, the engines held
// the call far beyond the time the plug-in's header promises (nine times
// (retries + 1) x time-out). The discovery ends within it and answers 0
// with no packet: an engine not answered in time is left out, as a silent
// one is.
TEST(V3DiscoveryThreads, EnginesThatAnswerOnlyTheProbeEndWithinTheBound) {
    struct Case {
        std::int32_t timeout_ms;
        std::int32_t retries;
    };
    for (const Case c : {Case{300, 0}, Case{150, 1}}) {
        SCOPED_TRACE(::testing::Message() << c.timeout_ms << " ms, " << c.retries << " retries");
        ProbeOnlyEngines engines(kMaxEnginesAsked, std::chrono::milliseconds(c.timeout_ms / 2));
        if (!engines.ready()) GTEST_SKIP() << "no sockets on 127.77.0.0/16";
        auto target = own(usm_target(kShaAes, engines.hub_address(), engines.hub_port(), c.timeout_ms));
        target->set_retries(c.retries);
        auto pdu = own(pms_create_pdu(nullptr));
        pdu->set_type(pms_pdu_type::kGetRequest);
        pdu->add(pms_create_oid_from_text("1.3.6.1.2.1.1.5.0", nullptr), nullptr);
        auto dispatcher = own(pms_create_session_dispatcher(nullptr));

        IPmsSnmpPacketList* found = nullptr;
        const auto start = std::chrono::steady_clock::now();
        const std::int32_t result = dispatcher->send_broad_cast_sync(pdu.get(), target.get(), &found);
        const auto elapsed = std::chrono::steady_clock::now() - start;
        auto list = own(found);

        const auto bound = std::chrono::milliseconds(9 * (c.retries + 1) * c.timeout_ms);
        EXPECT_LE(elapsed, bound) << std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() << " ms";
        EXPECT_EQ(result, tolv::kOk);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->get_count(), 0u);
        EXPECT_GT(engines.requests(), 0u);  // the engines found were asked
    }
}
