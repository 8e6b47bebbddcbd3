// A poll keeps its report and page packed, and the page's status without
// the parts the report already holds: what comes back must be what went in.
#include <gtest/gtest.h>

#include "serve/fleet/printer_poll.h"

using namespace tolv::tool;
using nlohmann::json;

TEST(PrinterPollStorage, ThePageComesBackAsItWasSet) {
    const json report = {{"reading", "model"},
                         {"system", {{"name", "lobby"}, {"upTimeSeconds", 12}}},
                         {"state", {{"statusText", "idle"}, {"errors", json::array()}}},
                         {"supplies", json::array({{{"index", 1}, {"percent", 62.5}}})},
                         {"inputTrays", nullptr},  // a section that failed
                         {"alerts", json::array()}};
    const json status = {{"printer", "127.0.0.2"},
                         {"identity", report["system"]},
                         {"state", report["state"]},
                         {"supplies", report["supplies"]},
                         {"inputTrays", nullptr},
                         {"alerts", json::array({{{"code", 8}}})},  // read again, and not as the report has it
                         {"markers", json::array()},                // not in the report
                         {"storage", json::array()}};
    const json pages[] = {
        {{"status", status}, {"jobs", json::array()}},
        {{"status", {{"error", {{"code", -3}, {"message", "Timeout"}}}}}, {"jobs", json::array()}},
        {{"jobs", json::array()}},
    };
    for (const json& page : pages) {
        SCOPED_TRACE(page.dump());
        PrinterPoll poll;
        poll.set_report(report);
        poll.set_page(page);
        EXPECT_EQ(poll.report(), report);
        EXPECT_EQ(poll.page(), page);
    }
    PrinterPoll unread;
    EXPECT_TRUE(unread.page().is_null());
    EXPECT_EQ(unread.report(), json::object());
}

TEST(PrinterPollStorage, TheStatusSharesWhatTheReportHolds) {
    // The parts equal to the report's are stored once: the page takes fewer
    // bytes than its status alone would.
    json supplies = json::array();
    for (int i = 1; i <= 40; ++i)
        supplies.push_back({{"index", i}, {"description", "Toner cartridge " + std::to_string(i)}});
    PrinterPoll poll;
    poll.set_report({{"supplies", supplies}});
    poll.set_page({{"status", {{"supplies", supplies}}}});
    EXPECT_LT(poll.page_bytes.size(), json::to_msgpack(supplies).size() / 4);
    EXPECT_EQ(poll.page()["status"]["supplies"], supplies);
}
