// Page counters that go back between two answers of a printer are named as
// resets; counters that grow, stay, or were not read are not.
#include <gtest/gtest.h>

#include "serve/fleet/counter_resets.h"

using namespace tolv::tool;
using nlohmann::json;

namespace {
// Builds a poll that answered with its markers section marked read (an empty entry, where the
// unread case below puts "Timeout") and a report holding only the given markers.
PrinterPoll with_markers(json markers) {
    PrinterPoll poll;
    poll.answered = true;
    poll.sections["markers"] = "";
    poll.set_report({{"markers", std::move(markers)}});
    return poll;
}

// A null count stands for a counter the printer no longer gives.
json marker(int index, json life, json power_on) {
    return {{"marker", index}, {"unitText", "impressions"}, {"lifeCount", life}, {"powerOnCount", power_on}};
}
}  // namespace

// Expected resets come life count first, then power-on count, each as "marker N: <counter> before
// -> now <unitText>", e.g. 254310 -> 12.
TEST(CounterResets, OnlyACounterThatWentBackIsAReset) {
    const struct {
        const char* what;
        json before, now;
        std::vector<std::string> resets;
    } cases[] = {
        {"grown", json::array({marker(1, 100, 10)}), json::array({marker(1, 150, 60)}), {}},
        {"unchanged", json::array({marker(1, 100, 10)}), json::array({marker(1, 100, 10)}), {}},
        {"a replaced board", json::array({marker(1, 254310, 1210)}), json::array({marker(1, 12, 3)}),
         {"marker 1: life count 254310 -> 12 impressions", "marker 1: power-on count 1210 -> 3 impressions"}},
        {"switched off and on", json::array({marker(1, 100, 40)}), json::array({marker(1, 120, 0)}),
         {"marker 1: power-on count 40 -> 0 impressions"}},
        {"a counter no longer given", json::array({marker(1, 100, 40)}), json::array({marker(1, nullptr, nullptr)}), {}},
        {"another marker", json::array({marker(1, 100, 40)}), json::array({marker(2, 5, 5)}), {}},
    };
    for (const auto& c : cases) {
        // Names the failing case in the output.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(counter_resets(with_markers(c.before), with_markers(c.now)), c.resets);
    }
    // A before whose markers section failed to read yields no resets, even against counters of 1.
    PrinterPoll unread = with_markers(json::array());
    unread.sections["markers"] = "Timeout";
    EXPECT_TRUE(counter_resets(unread, with_markers(json::array({marker(1, 1, 1)}))).empty());
}
