// Who stays in the fleet: the administrator's printers for good, those a
// discovery found until they have not answered a number of polls in a
// row, and no more discovered printers than the limit.
#include <gtest/gtest.h>

#include "serve/fleet/fleet_roster.h"

using namespace tolv::tool;

namespace {
std::shared_ptr<const PrinterPoll> poll(bool answered) {
    auto result = std::make_shared<PrinterPoll>();
    result->answered = answered;
    return result;
}

// Polls each printer once, answered or not.
void poll_round(FleetRoster& roster, const std::map<std::string, bool>& answers) {
    for (const auto& [address, answered] : answers) roster.record(address, poll(answered), WallClock::now());
}

std::vector<std::string> addresses(const FleetRoster& roster) {
    std::vector<std::string> out;
    for (const FleetPrinter& printer : roster.printers()) out.push_back(printer.address + (printer.named ? "*" : ""));
    return out;
}
}  // namespace

TEST(FleetRoster, ADiscoveredPrinterSilentTooLongLeavesANamedOneStays) {
    FleetRoster roster(3, 10);
    roster.add_named("192.0.2.1");
    roster.add_discovered("192.0.2.2");
    roster.add_discovered("192.0.2.3");
    const std::map<std::string, bool> silent = {{"192.0.2.1", false}, {"192.0.2.2", false}, {"192.0.2.3", true}};
    for (int round = 1; round < 3; ++round) {
        poll_round(roster, silent);
        EXPECT_TRUE(roster.forget_silent().empty()) << "round " << round;
    }
    poll_round(roster, silent);
    EXPECT_EQ(roster.forget_silent(), std::vector<std::string>{"192.0.2.2"});
    EXPECT_EQ(addresses(roster), (std::vector<std::string>{"192.0.2.1*", "192.0.2.3"}));
    // The one left is still found by its address.
    poll_round(roster, {{"192.0.2.3", false}});
    EXPECT_EQ(roster.printers()[1].silent_polls, 1);
    EXPECT_EQ(roster.printers()[0].silent_polls, 3);
}

TEST(FleetRoster, AnAnswerStartsTheCountAgain) {
    FleetRoster roster(3, 10);
    roster.add_discovered("192.0.2.2");
    for (const bool answered : {false, false, true, false, false}) {
        poll_round(roster, {{"192.0.2.2", answered}});
        EXPECT_TRUE(roster.forget_silent().empty());
    }
    EXPECT_EQ(roster.printers().size(), 1u);
    EXPECT_NE(roster.printers()[0].last_answer, nullptr);
}

TEST(FleetRoster, HoldsAtMostTheLimitOfDiscoveredPrinters) {
    FleetRoster roster(1, 2);
    roster.add_named("192.0.2.1");  // the administrator's do not count
    using A = FleetRoster::Added;
    EXPECT_EQ(roster.add_discovered("192.0.2.10"), A::kNew);
    EXPECT_EQ(roster.add_discovered("192.0.2.11"), A::kNew);
    EXPECT_EQ(roster.add_discovered("192.0.2.12"), A::kRefused);
    EXPECT_EQ(roster.add_discovered("192.0.2.10"), A::kKnown);
    EXPECT_EQ(roster.add_discovered("192.0.2.1"), A::kKnown);
    // One leaves: room for another.
    poll_round(roster, {{"192.0.2.10", false}, {"192.0.2.11", true}});
    EXPECT_EQ(roster.forget_silent(), std::vector<std::string>{"192.0.2.10"});
    EXPECT_EQ(roster.add_discovered("192.0.2.12"), A::kNew);
    EXPECT_EQ(roster.add_discovered("192.0.2.13"), A::kRefused);
    EXPECT_EQ(addresses(roster), (std::vector<std::string>{"192.0.2.1*", "192.0.2.11", "192.0.2.12"}));
}

TEST(FleetRoster, APrinterBothNamedAndDiscoveredIsOneNamedPrinter) {
    FleetRoster roster(1, 1);
    roster.add_discovered("fe80::1");
    roster.add_named("fe80::1");  // named after a discovery found it: it stays, and frees its place
    EXPECT_EQ(roster.add_discovered("fe80::2"), FleetRoster::Added::kNew);
    poll_round(roster, {{"fe80::1", false}});
    EXPECT_TRUE(roster.forget_silent().empty());
    EXPECT_EQ(addresses(roster), (std::vector<std::string>{"fe80::1*", "fe80::2"}));
}

TEST(FleetRoster, ASilentPrinterWaitsLongerEachTimeUpToTheLimit) {
    const std::pair<int, int> schedule[] = {{0, 1}, {1, 2}, {2, 4}, {3, 8}, {4, 16}, {5, 16}, {40, 16}};
    for (const auto& [silent, cycles] : schedule) EXPECT_EQ(silent_retry_cycles(silent, 16), cycles) << silent;
    EXPECT_EQ(silent_retry_cycles(3, 5), 5);
    EXPECT_EQ(silent_retry_cycles(3, 1), 1);  // a limit of 1 asks every cycle

    // Cycle by cycle: a printer silent from cycle 1 is asked in cycles 1, 3,
    // 7 and 15; once it answers (cycle 15), every cycle again.
    FleetRoster roster(1000, 10, 8);
    roster.add_named("192.0.2.1");
    roster.add_named("192.0.2.2");  // answers every time
    std::vector<int> asked;
    for (int cycle = 1; cycle <= 18; ++cycle) {
        const std::vector<std::string> due = roster.begin_cycle();
        EXPECT_EQ(due.back(), "192.0.2.2");
        EXPECT_EQ(roster.waiting(), due.size() == 2 ? 0u : 1u);
        if (due.size() == 2) asked.push_back(cycle);
        poll_round(roster, {{"192.0.2.2", true}});
        if (due.size() == 2) poll_round(roster, {{"192.0.2.1", cycle >= 15}});
    }
    EXPECT_EQ(asked, (std::vector<int>{1, 3, 7, 15, 16, 17, 18}));
}

TEST(FleetRoster, APrinterStillBeingPolledIsNotDueAgain) {
    FleetRoster roster(3, 10);
    roster.add_named("192.0.2.1");
    roster.add_named("192.0.2.2");
    EXPECT_EQ(roster.begin_cycle(), (std::vector<std::string>{"192.0.2.1", "192.0.2.2"}));
    poll_round(roster, {{"192.0.2.2", true}});  // 192.0.2.1's poll is still under way
    EXPECT_EQ(roster.begin_cycle(), std::vector<std::string>{"192.0.2.2"});
    poll_round(roster, {{"192.0.2.1", true}, {"192.0.2.2", true}});
    EXPECT_EQ(roster.begin_cycle(), (std::vector<std::string>{"192.0.2.1", "192.0.2.2"}));
}

// A reload: the printers still named keep their polls, new ones come, the
// others named leave; discovered printers are none of its business.
TEST(FleetRoster, NamedAgainKeepsThePollsOfThoseThatStay) {
    FleetRoster roster(3, 10);
    roster.add_named("192.0.2.1");
    roster.add_named("192.0.2.2");
    roster.add_discovered("192.0.2.3");
    poll_round(roster, {{"192.0.2.1", true}, {"192.0.2.2", true}, {"192.0.2.3", true}});
    EXPECT_EQ(roster.set_named({"192.0.2.2", "192.0.2.4", "192.0.2.3"}), (std::pair<std::size_t, std::size_t>{1, 1}));
    EXPECT_EQ(addresses(roster), (std::vector<std::string>{"192.0.2.2*", "192.0.2.3*", "192.0.2.4*"}));
    EXPECT_NE(roster.printer("192.0.2.2")->last_answer, nullptr);
    EXPECT_EQ(roster.printer("192.0.2.4")->last, nullptr);
    EXPECT_EQ(roster.printer("192.0.2.1"), nullptr);
    // A silent printer waiting out its cycles is asked in the next one after
    // a reload, which may have mended its credentials.
    poll_round(roster, {{"192.0.2.2", false}, {"192.0.2.3", true}, {"192.0.2.4", false}});
    poll_round(roster, {{"192.0.2.2", false}, {"192.0.2.3", true}, {"192.0.2.4", false}});
    EXPECT_EQ(roster.begin_cycle(), std::vector<std::string>{"192.0.2.3"});
    poll_round(roster, {{"192.0.2.3", true}});
    roster.set_named({"192.0.2.2", "192.0.2.4", "192.0.2.3"});
    EXPECT_EQ(roster.begin_cycle(), (std::vector<std::string>{"192.0.2.2", "192.0.2.3", "192.0.2.4"}));
    poll_round(roster, {{"192.0.2.2", true}, {"192.0.2.3", true}, {"192.0.2.4", true}});
    // 192.0.2.3 became the administrator's: the discovered count freed its place.
    EXPECT_EQ(roster.set_named({}), (std::pair<std::size_t, std::size_t>{0, 3}));
    EXPECT_TRUE(roster.printers().empty());
    // Named again by a later reload, a printer that left comes back with
    // what it said last, and is due at once.
    EXPECT_EQ(roster.set_named({"192.0.2.1", "192.0.2.2"}), (std::pair<std::size_t, std::size_t>{2, 0}));
    EXPECT_NE(roster.printer("192.0.2.1")->last_answer, nullptr);  // left two reloads ago
    EXPECT_NE(roster.printer("192.0.2.2")->last_answer, nullptr);
    EXPECT_EQ(roster.begin_cycle(), (std::vector<std::string>{"192.0.2.1", "192.0.2.2"}));
}

// A printer that leaves while it is polled loses that poll; named again,
// it is not left waiting for a poll that will never be recorded.
TEST(FleetRoster, APrinterBackAfterLeavingInItsPollIsDue) {
    FleetRoster roster(3, 10);
    roster.add_named("192.0.2.1");
    EXPECT_EQ(roster.begin_cycle(), std::vector<std::string>{"192.0.2.1"});
    roster.set_named({});
    poll_round(roster, {{"192.0.2.1", true}});  // dropped: it left
    roster.set_named({"192.0.2.1"});
    EXPECT_EQ(roster.printer("192.0.2.1")->last, nullptr);
    EXPECT_EQ(roster.begin_cycle(), std::vector<std::string>{"192.0.2.1"});
}
