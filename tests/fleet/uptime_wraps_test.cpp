// A restart is an uptime that went back by more than a wrap of sysUpTime
// (every 497 days) explains; the boot time stays through a wrap.
#include <gtest/gtest.h>

#include "serve/fleet/uptime_wraps.h"

using namespace tolv::tool;

namespace {
PrinterPoll answer(double uptime, int wraps = 0) {
    PrinterPoll poll;
    poll.answered = true;
    poll.sections["system"] = "";
    poll.set_report({{"system", {{"upTimeSeconds", uptime}}}});
    poll.uptime_wraps = wraps;
    return poll;
}
}  // namespace

TEST(UptimeWraps, AWrapIsNoRestartAndABackwardStepIs) {
    const double wrap = kUptimeWrapSeconds;
    const struct {
        double before;
        int wraps_before;
        double seconds_between;
        double now;
        bool restarted;
        int wraps;
    } cases[] = {
        {1000, 0, 60, 1060, false, 0},                  // running on
        {1000, 2, 60, 1061, false, 2},                  // its wraps stay
        {wrap - 30, 0, 60, 30, false, 1},               // the counter went past 2^32 hundredths
        {wrap - 30, 1, 60, 31, false, 2},
        {wrap - 30, 0, 3600, 3570, false, 1},           // a wrap during a silent hour
        {5000, 0, 60, 12, true, 0},                     // back, and no wrap explains it
        {wrap - 30, 0, 60, wrap / 2, true, 0},          // back, by less than a wrap
        {1000, 0, 60, 0, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.before << " -> " << c.now << " after " << c.seconds_between << " s");
        const PrinterPoll before = answer(c.before, c.wraps_before);
        PrinterPoll now = answer(c.now);
        EXPECT_EQ(count_uptime_wraps(&before, c.seconds_between, now), c.restarted);
        EXPECT_EQ(now.uptime_wraps, c.wraps);
    }
    // With nothing to compare, nothing restarted.
    PrinterPoll first = answer(12);
    EXPECT_FALSE(count_uptime_wraps(nullptr, 0, first));
    PrinterPoll no_system = answer(1000, 3);
    no_system.sections["system"] = "Timeout";
    PrinterPoll after = answer(5);
    EXPECT_FALSE(count_uptime_wraps(&no_system, 60, after));
    EXPECT_EQ(after.uptime_wraps, 0);
    EXPECT_DOUBLE_EQ(unwrapped_uptime(5, 2), 5 + 2 * wrap);
}
