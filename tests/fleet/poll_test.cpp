// A fleet poll against the simulated printers: the options and character
// sets it takes from the printer's last answer and when it reads them
// again, and the job count it takes from the page's job list.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "serve/fleet/printer_poll.h"

using namespace tolv::tool;
using nlohmann::json;

namespace {
SnmpOptions quick() {
    SnmpOptions options;
    options.timeout_seconds = 2;
    options.retries = 0;
    return options;
}

// A change of the last answer's report (its page kept as it was).
std::function<void(PrinterPoll&)> report_was(const std::function<void(json&)>& change) {
    return [change](PrinterPoll& before) {
        const json page = before.page();
        json report = before.report();
        change(report);
        before.set_report(report);
        before.set_page(page);
    };
}

// A copy of `poll` changed by `change`.
std::shared_ptr<const PrinterPoll> changed(const PrinterPoll& poll, const std::function<void(PrinterPoll&)>& change) {
    auto copy = std::make_shared<PrinterPoll>(poll);
    change(*copy);
    return copy;
}
}  // namespace

TEST(FleetPoll, OptionsAndCharsetsComeFromTheLastAnswerUntilTheyAreDue) {
    const struct {
        const char* what;
        std::function<void(PrinterPoll&)> change;  // of the printer's last answer
        bool taken;
    } cases[] = {
        {"the last answer as it was", [](PrinterPoll&) {}, true},
        {"renamed since: the options name it as its identity does now",
         [](PrinterPoll& before) {
             json page = before.page();
             page["options"]["options"]["SysName"] = "OLD NAME";
             before.set_page(page);
         },
         true},
        {"read that many polls ago", [](PrinterPoll& before) { before.settled_age = kSettledPartsPolls - 1; }, false},
        {"restarted since (its uptime went back)",
         report_was([](json& report) { report["system"]["upTimeSeconds"] = 4e9; }), false},
        {"another device then (replaced, or reached by other credentials)",
         report_was([](json& report) {
             report["system"]["serialNumber"] = "another serial";
             report["system"]["upTimeSeconds"] = 0;
         }),
         false},
        {"its options failed then",
         [](PrinterPoll& before) {
             json page = before.page();
             page["options"] = {{"error", {{"code", -3}, {"message", "Timeout"}}}};
             before.set_page(page);
         },
         false},
        {"its system group failed then", report_was([](json& report) { report["system"] = nullptr; }), false},
    };
    for (const char* address : {"127.0.0.2", "127.0.0.3"}) {  // the supported model, another maker's
        const PrinterPoll first = poll_printer(address, quick());
        ASSERT_TRUE(first.answered) << address << ": " << first.error;
        EXPECT_EQ(first.settled_age, 0);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(address) + ", " + c.what);
            PollSettings settings;
            settings.last_answer = changed(first, c.change);
            const PrinterPoll poll = poll_printer(address, quick(), settings);
            ASSERT_TRUE(poll.answered);
            const json page = poll.page();
            EXPECT_EQ(poll.settled_age, c.taken ? settings.last_answer->settled_age + 1 : 0);
            EXPECT_EQ(poll.settled_read == first.settled_read, c.taken);
            // Read again or taken, they are what the printer says.
            EXPECT_EQ(page["charset"], first.page()["charset"]);
            EXPECT_EQ(page["options"], first.page()["options"]);
            EXPECT_EQ(page["options"]["options"]["SysName"], poll.report()["system"]["name"]);
        }
    }
}

TEST(FleetPoll, TheJobCountIsThePagesJobList) {
    PollSettings without_page;
    without_page.with_page = false;
    const PrinterPoll counted = poll_printer("127.0.0.2", quick(), without_page);
    const PrinterPoll listed = poll_printer("127.0.0.2", quick());
    ASSERT_TRUE(counted.has("jobs")) << counted.error;
    ASSERT_TRUE(listed.has("jobs")) << listed.error;
    EXPECT_GT(counted.report()["jobs"].get<int>(), 0);
    EXPECT_EQ(listed.report()["jobs"], counted.report()["jobs"]);
    EXPECT_EQ(listed.report()["jobs"], listed.page()["jobs"]["jobs"].size());
    // Another maker's printer has no job table of ours: no count.
    const PrinterPoll other = poll_printer("127.0.0.3", quick());
    EXPECT_TRUE(other.report()["jobs"].is_null());
    EXPECT_EQ(other.sections.count("jobs"), 0u);
}
