// The fleet page's rows from a fleet in memory: their order, the names of
// supplies and trays that have none, the low fraction, and the entity tag
// that lets a page skip an unchanged fleet.
#include <gtest/gtest.h>

#include <memory>

#include "serve/fleet/fleet_view.h"

using namespace tolv::tool;
using nlohmann::json;

namespace {
// Builds one supply entry in the shape the poll report uses; type is always 3 here, and only
// description, colour, index, percent and state vary between tests.
json supply(json description, json colour, int index, int percent, const char* state) {
    return {{"description", description}, {"colour", colour}, {"index", index}, {"type", 3},
            {"percent", percent},         {"state", state}};
}

// Builds one tray. A currentLevel of 0 reads as empty in the view, and an empty name or
// description exercises the fallbacks.
json tray(const char* name, const char* description, int level, json percent) {
    return {{"name", name}, {"description", description}, {"currentLevel", level}, {"percent", percent}};
}

// A printer that answered with this name, supplies and trays.
FleetPrinter answered(const std::string& address, const std::string& name, json supplies = json::array(),
                      json trays = json::array()) {
    // Every section maps to an empty error text, so the printer counts as fully read.
    auto poll = std::make_shared<PrinterPoll>();
    poll->answered = true;
    for (const char* section : {"system", "state", "supplies", "inputTrays", "alerts"}) poll->sections[section] = "";
    poll->set_report({{"reading", "standard"},
                    {"model", "M"},
                    {"jobs", nullptr},
                    {"system", {{"name", name}, {"location", ""}, {"serialNumber", ""}, {"firmware", ""},
                                {"upTimeSeconds", 5}}},
                    {"state", {{"statusText", "idle"}, {"errors", json::array()}}},
                    {"supplies", supplies},
                    {"inputTrays", trays},
                    {"alerts", json::array()}});
    FleetPrinter printer;
    printer.address = address;
    printer.last = printer.last_answer = poll;
    // Polled and answered at the same instant fleet_of uses for taken when seconds_later is 0, so
    // ages are zero unless a test moves the snapshot on.
    printer.last_polled = printer.last_answered = WallClock::time_point{} + std::chrono::hours(1000);
    return printer;
}

// A printer whose only poll failed: last_answer stays unset, so the view has no answer to show for
// it.
FleetPrinter silent(const std::string& address) {
    auto poll = std::make_shared<PrinterPoll>();
    poll->error = "Timeout";
    FleetPrinter printer;
    printer.address = address;
    printer.last = poll;
    return printer;
}

FleetSnapshot fleet_of(std::vector<FleetPrinter> printers, int seconds_later = 0) {
    FleetSnapshot snapshot;
    snapshot.printers = std::move(printers);
    snapshot.interval = std::chrono::seconds(60);
    snapshot.taken = WallClock::time_point{} + std::chrono::hours(1000) + std::chrono::seconds(seconds_later);
    return snapshot;
}

std::vector<std::string> addresses(const json& view) {
    std::vector<std::string> out;
    for (const json& row : view["printers"]) out.push_back(row["address"]);
    return out;
}
}  // namespace

// The expected order works out as follows. The silent .8 comes first and .7 with its low supply
// second. Then .2 with an empty name. "Lobby" and "lobby" compare equal without case, so address
// breaks the tie, .3 before .9. "Stairs" comes last.
TEST(FleetView, AttentionFirstThenByNameInAnyCaseThenByAddress) {
    const json low = json::array({supply("Black", "black", 1, 5, "low")});
    const FleetSnapshot fleet = fleet_of({answered("192.0.2.9", "lobby"), answered("192.0.2.1", "Stairs"),
                                answered("192.0.2.7", "basement", low), silent("192.0.2.8"),
                                answered("192.0.2.3", "Lobby"), answered("192.0.2.2", "")});
    EXPECT_EQ(addresses(fleet_view(fleet)), (std::vector<std::string>{"192.0.2.8", "192.0.2.7", "192.0.2.2",
                                                                     "192.0.2.3", "192.0.2.9", "192.0.2.1"}));
}

// A supply with neither description nor colour is named from its index ("supply 7"). A tray with
// neither name nor description is named from its place in the list, the third here ("tray 3").
// When only the description is empty, the colour names the supply ("cyan").
TEST(FleetView, ASupplyOrTrayWithoutANameGoesByItsDescriptionOrIndex) {
    const json supplies = json::array({supply("", "", 7, 3, "low")});
    const json trays = json::array({tray("Tray 1", "Main", 0, 0), tray("", "Lower", 0, 0), tray("", "", 0, 0)});
    const json row = fleet_view(fleet_of({answered("192.0.2.1", "p", supplies, trays)}))["printers"][0];
    EXPECT_EQ(row["lowestToner"], (json{{"description", "supply 7"}, {"percent", 3}, {"state", "low"}}));
    EXPECT_EQ(row["lowTrays"], json::parse(R"([{"name": "Tray 1", "words": "empty"},
                                               {"name": "Lower", "words": "empty"},
                                               {"name": "tray 3", "words": "empty"}])"));
    const json coloured = json::array({supply("", "cyan", 2, 40, "ok")});
    EXPECT_EQ(fleet_view(fleet_of({answered("192.0.2.1", "p", coloured)}))["printers"][0]["lowestToner"]["description"],
              "cyan");
}

// The same tray, 25% full, is not low at a fraction of 0.10 but is low at 0.30, and it raises
// attention to "warning". The toner state is given per case to match, because the view takes
// supply states from the poll as they stand. A supply in state "empty" makes the printer
// "critical".
TEST(FleetView, TheLowFractionSaysWhichTraysAndTonersWarn) {
    // The supplies' states come from the poll (read at the same fraction).
    const struct {
        double low_fraction;
        const char* toner_state;
        json low_trays;
        const char* attention;
    } cases[] = {
        {0.10, "ok", json::array(), "ok"},
        {0.30, "low", json::array({{{"name", "Tray 1"}, {"words", "low (25%)"}}}), "warning"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.low_fraction);
        const json supplies = json::array({supply("Black", "black", 1, 25, c.toner_state)});
        const json trays = json::array({tray("Tray 1", "", 100, 25)});
        const json row = fleet_view(fleet_of({answered("192.0.2.1", "p", supplies, trays)}), c.low_fraction)["printers"][0];
        EXPECT_EQ(row["lowTrays"], c.low_trays);
        EXPECT_EQ(row["attention"], c.attention);
    }
    const json empty = json::array({supply("Black", "black", 1, 1, "empty")});
    EXPECT_EQ(fleet_view(fleet_of({answered("192.0.2.1", "p", empty)}))["printers"][0]["attention"], "critical");
}

// The same fleet taken 30 seconds later keeps its tag, while a name differing only in case changes
// it. So the tag follows the printers' data, not the snapshot time.
TEST(FleetView, TheTagChangesWithTheFleetNotWithTheClock) {
    const auto fleet = [](const std::string& name, int seconds_later) {
        return fleet_view(fleet_of({answered("192.0.2.1", name), silent("192.0.2.2")}, seconds_later));
    };
    const std::string tag = fleet_etag(fleet("lobby", 0));
    EXPECT_EQ(tag.rfind("W/\"", 0), 0u);  // weak: the ages in the body differ
    EXPECT_EQ(tag.back(), '"');
    EXPECT_EQ(fleet_etag(fleet("lobby", 0)), tag);
    EXPECT_EQ(fleet_etag(fleet("lobby", 30)), tag);  // only the answer is older
    EXPECT_NE(fleet_etag(fleet("Lobby", 0)), tag);
}

// A bypass or multi-purpose tray is empty in normal use: it warns of
// nothing, whether its type or its name or description says what it is.
TEST(FleetView, TheManualFeedTrayRaisesNoWarning) {
    // Type 5 alone marks this tray as manual, with no telling name. Tray 2 has type 3 and a plain
    // name, so it is the one empty tray that still warns.
    json manual = tray("Tray 9", "", 0, 0);
    manual["type"] = 5;  // sheetFeedManual
    json removable = tray("Tray 2", "", 0, 0);
    removable["type"] = 3;
    const json trays = json::array({tray("Bypass Tray", "", 0, 0), tray("", "Multi-purpose tray", 0, 0),
                                    tray("MP Tray", "", 0, 0), tray("", "Manual feed", 0, 0), manual, removable});
    const json row = fleet_view(fleet_of({answered("192.0.2.1", "p", json::array(), trays)}))["printers"][0];
    EXPECT_EQ(row["lowTrays"], json::parse(R"([{"name": "Tray 2", "words": "empty"}])"));
    // An empty bypass tray as the only tray leaves the printer "ok".
    const json only_manual = json::array({tray("Bypass Tray", "", 0, 0)});
    EXPECT_EQ(fleet_view(fleet_of({answered("192.0.2.1", "p", json::array(), only_manual)}))["printers"][0]["attention"],
              "ok");
}
