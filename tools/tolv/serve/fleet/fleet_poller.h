// The fleet of tolv serve: the printers a discovery finds and those the
// administrator names, polled in the background every interval by a few
// workers at a time. Each printer keeps its last poll and the last poll
// it answered, so a silent printer is still shown with what it said last
// (a discovered one until the roster lets it go: fleet_roster.h). Each
// printer is read with its own credentials (fleet_file.h); reload() reads
// the files of the fleet again while it runs.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "serve/fleet/fleet_file.h"
#include "serve/fleet/fleet_roster.h"
#include "reading/printer_report.h"
#include "reading/snmp_options.h"

namespace tolv::tool {

struct FleetSettings {
    std::vector<std::string> named;  // from the command line
    std::string printer_list_file;   // --printers FILE: more printers, one address a line
    std::string fleet_file;          // --fleet FILE: printers and their credentials
    bool discover = true;            // also poll what a discovery finds, each cycle
    FindRequest find;
    std::chrono::seconds interval{60};
    int workers = 4;
    int forget_after = 10;     // polls in a row a discovered printer may miss before it leaves
    int max_discovered = 256;  // discovered printers the fleet holds at most
    int retry_limit = 16;      // cycles a silent printer waits at most for its next poll
    double low_fraction = kDefaultLowFraction;  // a supply at or below it reads as low (--low)
};

struct FleetCycle {
    std::uint64_t number = 0;  // cycles begun
    std::size_t total = 0;     // printers of the running (or last) cycle
    std::size_t polled = 0;    // of those, polled so far
    std::size_t answered = 0;  // of those, answered
    std::size_t waiting = 0;   // silent printers not asked in this cycle
    bool running = false;
    WallClock::time_point started;
    double last_seconds = 0;   // how long the last complete cycle took
};

struct FleetSnapshot {
    std::vector<FleetPrinter> printers;  // in the order they became known
    FleetCycle cycle;
    std::string discovery_error;  // the last discovery's failure, if it failed
    std::chrono::seconds interval{};
    WallClock::time_point taken;
};

class FleetPoller {
public:
    // `options` are the command line's: they read the discovery, and the
    // printers the fleet file gives no credentials. Throws ToolError for a
    // named address that is not one (printer_address.h) or a file that
    // cannot be read or is refused, and when files are given that name no
    // printer while discovery is off (an empty fleet; a fleet file with
    // ranges serves readings on request, and is not).
    FleetPoller(const SnmpOptions& options, FleetSettings settings);
    ~FleetPoller();  // stops polling (a poll under way ends first)
    FleetPoller(const FleetPoller&) = delete;
    FleetPoller& operator=(const FleetPoller&) = delete;

    // Starts the background polling.
    void start();
    FleetSnapshot snapshot() const;
    // Reads the --printers and --fleet files again: printers still named keep
    // their polls, new ones join, the others named before leave (and get
    // their polls back when named again later). A file that is refused
    // (unreadable, empty, a mistake), or one that would leave the fleet
    // with no printer, leaves the fleet as it was. Logs what came of it;
    // false when refused.
    bool reload();
    // The fleet file in force (an empty one without --fleet): the
    // credentials of a reading on request.
    std::shared_ptr<const FleetFile> fleet_file() const;
    // The administrator names the printer at the address (the command
    // line, --printers or --fleet), rather than a discovery finding it.
    bool names(const std::string& address) const;
    // At or below it a supply reads as low (--low).
    double low_fraction() const { return settings_.low_fraction; }

private:
    void run();
    void discover();
    void poll_all();
    // Logs the page counters of a new answer that went back since the
    // printer's last answer, and keeps them in its report (under mutex_).
    void note_counter_resets(const std::string& address, PrinterPoll& poll);
    // Counts the wraps of a new answer's uptime, and logs a restart (under
    // mutex_).
    void note_uptime(const std::string& address, PrinterPoll& poll, WallClock::time_point now);
    bool stopping() const;
    // The printers named by the command line and the files, and the fleet
    // file; throws ToolError.
    std::pair<std::vector<std::string>, std::shared_ptr<const FleetFile>> read_named() const;
    // SNMPv2c: the printer refused GetBulk once, and is read with GetNext.
    bool refused_bulk(const std::string& address) const;
    // The printer's last poll when it answered; null before its first
    // answer and after a poll it did not answer.
    std::shared_ptr<const PrinterPoll> last_answer(const std::string& address) const;

    const SnmpOptions options_;
    const FleetSettings settings_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    FleetRoster roster_;
    std::shared_ptr<const FleetFile> fleet_file_;
    FleetCycle cycle_;
    std::string discovery_error_;
    std::thread thread_;
    std::set<std::string> refused_bulk_;  // printers read with GetNext since they refused GetBulk
};

}  // namespace tolv::tool
