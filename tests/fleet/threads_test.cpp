// The fleet poller's thread and its workers change the fleet while the
// HTTP handlers read it on threads of their own: /api/fleet and /metrics
// (the functions those routes call) scraped all along a few polls, while
// each cycle's discovery adds a printer, or SIGHUP's reload takes printers
// away and brings them back. CI runs this under
// ThreadSanitizer. Against the simulated printers of sim/printers.sh.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>
#include <vector>

#include "serve/fleet/fleet_metrics.h"
#include "serve/fleet/fleet_poller.h"
#include "serve/fleet/fleet_view.h"

using namespace tolv::tool;
using nlohmann::json;

// With retries at 0 and a 2-second time-out, a printer that does not answer holds a worker for one
// wait only. The 1-second interval keeps cycles close together, so the scrapers meet polls often.
TEST(FleetThreads, ScrapedDuringPollsWhileADiscoveryAddsAPrinter) {
    SnmpOptions options;
    options.timeout_seconds = 2;
    options.retries = 0;
    FleetSettings settings;
    settings.named = {"127.0.0.3", "127.0.0.11"};  // another maker's printer; one that refuses its alerts
    settings.find.destination = "127.0.0.2";       // the discovery finds the supported printer
    settings.interval = std::chrono::seconds(1);
    settings.workers = 3;
    FleetPoller poller(options, settings);

    // done stops the scrapers. scrapes_during_polls counts only the scrapes that saw a cycle
    // running and got metrics back, which shows that reads really overlapped polling.
    std::atomic<bool> done{false};
    std::atomic<int> scrapes_during_polls{0};
    std::vector<std::thread> scrapers;
    // Two scrapers read at the same time. Each takes two separate snapshots per pass, so the view
    // and the metrics may come from different moments.
    for (int i = 0; i < 2; ++i) {
        scrapers.emplace_back([&] {
            while (!done) {
                const FleetSnapshot fleet = poller.snapshot();
                const json view = fleet_view(fleet);
                const std::string metrics = fleet_metrics(poller.snapshot());
                if (view["cycle"]["running"] == true && !metrics.empty()) ++scrapes_during_polls;
            }
        });
    }
    // The scrapers are already running here, so the first cycle is scraped as well.
    poller.start();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    FleetSnapshot fleet = poller.snapshot();
    // Waits until cycle 3 or later has finished, with the fleet at rest. The deadline bounds the
    // wait if the simulated printers never answer, and the ASSERT below then stops the test.
    while ((fleet.cycle.number < 3 || fleet.cycle.running) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        fleet = poller.snapshot();
    }
    // The scrapers are stopped and joined before the checks, so no thread still reads the poller
    // while the final snapshot is examined.
    done = true;
    for (std::thread& scraper : scrapers) scraper.join();

    ASSERT_GE(fleet.cycle.number, 3u);
    EXPECT_GT(scrapes_during_polls.load(), 0);
    const json view = fleet_view(fleet);
    std::map<std::string, json> rows;
    for (const json& row : view["printers"]) rows[row["address"]] = row;
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows["127.0.0.2"]["named"], false);
    EXPECT_EQ(rows["127.0.0.2"]["name"], "QT58-3F-EAST");
    EXPECT_EQ(rows["127.0.0.3"]["name"], "LX200-LOBBY");
    EXPECT_EQ(rows["127.0.0.11"]["failedSections"].size(), 1u);
    const std::string metrics = fleet_metrics(fleet);
    for (const char* series : {"tolv_printer_up{printer=\"127.0.0.2\"} 1", "tolv_printer_up{printer=\"127.0.0.11\"} 1",
                               "tolv_printer_read_errors{printer=\"127.0.0.11\",section=\"alerts\"} 1"}) {
        EXPECT_NE(metrics.find(series), std::string::npos) << series;
    }
}

TEST(FleetThreads, ReloadedWhileItPollsAndIsScraped) {
    // mkdtemp fills in the X's in place, so folder then holds the real path used for both files
    // and for rmdir.
    char folder[] = "/tmp/fleet-threads-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string list = std::string(folder) + "/printers", fleet_file = std::string(folder) + "/fleet.yml";
    // Each call truncates and rewrites the list. The temporary stream is closed at the end of the
    // statement, before reload() reads the file.
    const auto write_list = [&list](const char* text) { std::ofstream(list) << text; };
    write_list("127.0.0.3\n127.0.0.11\n");
    std::ofstream(fleet_file) << "printers:\n  - address: 127.0.0.2\n";
    ASSERT_EQ(chmod(fleet_file.c_str(), 0600), 0);  // it says where credentials go: its owner's alone
    SnmpOptions options;
    options.timeout_seconds = 2;
    options.retries = 0;
    FleetSettings settings;
    settings.printer_list_file = list;
    settings.fleet_file = fleet_file;
    // With discovery off, only the two files decide the fleet, so the row count at the end is
    // exact.
    settings.discover = false;
    settings.interval = std::chrono::seconds(1);
    settings.workers = 3;
    FleetPoller poller(options, settings);

    std::atomic<bool> done{false};
    std::thread scraper([&] {
        while (!done) fleet_metrics(poller.snapshot());
    });
    poller.start();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    // 127.0.0.11 leaves and comes back, during polls and between them.
    for (int i = 0; poller.snapshot().cycle.number < 4 && std::chrono::steady_clock::now() < deadline; ++i) {
        write_list(i % 2 == 0 ? "127.0.0.3\n" : "127.0.0.3\n127.0.0.11\n");
        EXPECT_TRUE(poller.reload());
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    write_list("127.0.0.3\n");
    EXPECT_TRUE(poller.reload());
    // The cycle number at the final reload; the wait below needs a later cycle to have finished,
    // so the fleet read reflects the final list.
    const std::uint64_t reloaded_in = poller.snapshot().cycle.number;
    FleetSnapshot fleet = poller.snapshot();
    while ((fleet.cycle.number <= reloaded_in || fleet.cycle.running) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        fleet = poller.snapshot();
    }
    done = true;
    scraper.join();

    const json view = fleet_view(fleet);
    std::map<std::string, json> rows;
    for (const json& row : view["printers"]) rows[row["address"]] = row;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows["127.0.0.2"]["name"], "QT58-3F-EAST");
    EXPECT_EQ(rows["127.0.0.3"]["name"], "LX200-LOBBY");
    // The files are removed first because rmdir succeeds only on an empty folder.
    std::remove(list.c_str());
    std::remove(fleet_file.c_str());
    rmdir(folder);
}
