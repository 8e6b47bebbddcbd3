/*
 * Keeps a fleet of printers polled on a background thread, once per interval: an optional
 * discovery adds printers, then a pool of workers polls each address of the cycle with the options
 * the fleet file gives it. One mutex guards the roster, the cycle counters, the set of printers
 * that refused GetBulk, the discovery error and the fleet file pointer, while discovery and
 * polling themselves run outside it. Before the roster records an answer, that answer is compared
 * with the printer's earlier ones for state changes, counter resets and restarts, and these go to
 * the log on stdout. reload swaps in newly read named printers and fleet file together or not at
 * all; the constructor reads them, start launches the thread and the destructor stops and joins
 * it.
 */
#include "serve/fleet/fleet_poller.h"

#include "serve/fleet/counter_resets.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "serve/fleet/printer_address.h"
#include "serve/fleet/printer_list_file.h"
#include "serve/fleet/state_changes.h"
#include "serve/fleet/uptime_wraps.h"
#include "tool_error.h"

namespace tolv::tool {

using nlohmann::json;

namespace {
// One line for the administrator's log.
void log_line(const std::string& line) {
    std::printf("%s\n", line.c_str());
    // Worker threads and the poll thread write here; flushing each line makes it appear at once
    // even when stdout is a pipe or file.
    std::fflush(stdout);
}

// "a, b, c and 4 more": a list that a flood of addresses cannot make long.
std::string first_few(const std::vector<std::string>& addresses) {
    constexpr std::size_t kShown = 5;
    std::string text;
    for (std::size_t i = 0; i < addresses.size() && i < kShown; ++i) text += (i == 0 ? "" : ", ") + addresses[i];
    // With seven addresses a to g this gives "a, b, c, d, e and 2 more".
    if (addresses.size() > kShown) text += " and " + std::to_string(addresses.size() - kShown) + " more";
    return text;
}

// "--fleet F names", "--printers P names" or "--fleet F and --printers P name".
std::string files_named(const FleetSettings& settings) {
    std::vector<std::string> files;
    if (!settings.fleet_file.empty()) files.push_back("--fleet " + settings.fleet_file);
    if (!settings.printer_list_file.empty()) files.push_back("--printers " + settings.printer_list_file);
    if (files.empty()) return "the command line names";
    // Two files are joined with "and" and take the plural verb, so the caller's sentence reads on
    // with " no printer".
    return files.size() == 1 ? files[0] + " names" : files[0] + " and " + files[1] + " name";
}
}  // namespace

// A negative max_discovered is clamped to 0 before the cast, so it cannot wrap to a huge size_t.
FleetPoller::FleetPoller(const SnmpOptions& options, FleetSettings settings)
    : options_(options),
      settings_(std::move(settings)),
      roster_(settings_.forget_after, static_cast<std::size_t>(std::max(settings_.max_discovered, 0)),
              settings_.retry_limit) {
    // read_named throws ToolError for a bad address or file, so a faulty configuration stops
    // construction before any thread exists.
    auto [named, file] = read_named();
    // Files that name no printer, with no discovery to find any, make a
    // server that would poll nothing: a slip, most likely. A fleet file
    // with ranges only serves readings on request (/probe), and so does a
    // server given no file at all.
    const bool given_files = !settings_.fleet_file.empty() || !settings_.printer_list_file.empty();
    // Ranges count as something to serve even with no address named, because /probe can read the
    // printers inside them.
    if (named.empty() && given_files && !settings_.discover && !file->has_ranges()) {
        throw ToolError("the fleet is empty: " + files_named(settings_) +
                        " no printer, and discovery is off; name printers there (or on the command line), or let "
                        "a discovery find them");
    }
    for (const std::string& address : named) roster_.add_named(address);
    fleet_file_ = std::move(file);
}

std::pair<std::vector<std::string>, std::shared_ptr<const FleetFile>> FleetPoller::read_named() const {
    std::vector<std::string> named;
    // Command-line addresses are canonicalised here; the list file and the fleet file yield theirs
    // already canonical, and all three are appended in that order.
    for (const std::string& address : settings_.named) named.push_back(printer_address(address));
    if (!settings_.printer_list_file.empty()) {
        for (const std::string& address : read_printer_list(settings_.printer_list_file)) named.push_back(address);
    }
    // Without a fleet file, a FleetFile built from the command-line options stands in, so callers
    // never need to check the pointer for null.
    auto file = std::make_shared<const FleetFile>(
        settings_.fleet_file.empty() ? FleetFile(options_) : FleetFile::load(settings_.fleet_file, options_));
    named.insert(named.end(), file->addresses().begin(), file->addresses().end());
    return {named, file};
}

bool FleetPoller::reload() {
    try {
        // The files are read before the lock is taken, so polling and snapshots never wait on file
        // input; any failure throws before anything is changed.
        auto [named, file] = read_named();
        std::lock_guard<std::mutex> lock(mutex_);
        const bool discovered_any =
            std::any_of(roster_.printers().begin(), roster_.printers().end(), [](const FleetPrinter& p) {
                return !p.named;
            });
        // Refused only when the roster currently holds printers; a fleet that was already empty
        // may stay empty.
        if (named.empty() && !discovered_any && !roster_.printers().empty()) {
            // Taken, it would drop every printer, and with them their series
            // (no alert on a silent printer could fire) and last readings.
            throw ToolError("the fleet would have no printer left (" + files_named(settings_) +
                            " none now, and a discovery found none)");
        }
        const auto [added, removed] = roster_.set_named(named);
        // The roster and the fleet file are replaced under the same lock, so a snapshot never sees
        // one without the other.
        fleet_file_ = std::move(file);
        log_line("Reloaded the fleet: " + std::to_string(added) + " printers added, " + std::to_string(removed) +
                 " removed, " + std::to_string(roster_.printers().size()) + " in the fleet");
        return true;
    } catch (const ToolError& refused) {
        // Returns false with the previous roster and file still in place; the reason goes only to
        // the log.
        log_line(std::string("Reload refused, the fleet stays as it was: ") + refused.what());
        return false;
    }
}

std::shared_ptr<const FleetFile> FleetPoller::fleet_file() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // A copy of the shared pointer is returned, so the caller keeps a consistent file even if a
    // reload swaps in a new one meanwhile.
    return fleet_file_;
}

FleetPoller::~FleetPoller() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the lock so the waiting run loop cannot miss it between testing its predicate
        // and going to sleep.
        stopping_ = true;
    }
    wake_.notify_all();
    // Workers check stopping() before taking each printer, so the join waits only for polls
    // already under way.
    if (thread_.joinable()) thread_.join();
}

// Must be called at most once: assigning to a std::thread that is still joinable calls
// std::terminate.
void FleetPoller::start() { thread_ = std::thread([this] { run(); }); }

bool FleetPoller::names(const std::string& address) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const FleetPrinter* printer = roster_.printer(address);
    return printer != nullptr && printer->named;
}

FleetSnapshot FleetPoller::snapshot() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // The printers are copied under the lock, so the snapshot stays consistent while polling goes
    // on.
    return {roster_.printers(), cycle_, discovery_error_, settings_.interval, WallClock::now()};
}

bool FleetPoller::refused_bulk(const std::string& address) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return refused_bulk_.count(address) != 0;
}

std::shared_ptr<const PrinterPoll> FleetPoller::last_answer(const std::string& address) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const FleetPrinter* printer = roster_.printer(address);
    // A printer that was silent since may have been changed while it was
    // off: nothing of its last answer is taken then.
    return printer != nullptr && printer->last == printer->last_answer ? printer->last_answer : nullptr;
}

bool FleetPoller::stopping() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return stopping_;
}

void FleetPoller::run() {
    while (!stopping()) {
        const auto started = std::chrono::steady_clock::now();
        if (settings_.discover) discover();
        poll_all();
        std::unique_lock<std::mutex> lock(mutex_);
        // The deadline counts from when discovery began, so cycles start one interval apart; a
        // cycle longer than the interval is followed by the next at once.
        wake_.wait_until(lock, started + settings_.interval, [this] { return stopping_; });
    }
}

// An error from find_printers ends this discovery and is stored for snapshots; a discovery that
// completes stores an empty error, clearing the previous one.
void FleetPoller::discover() {
    std::string error;
    std::vector<std::string> refused;
    try {
        const nlohmann::json found = find_printers(options_, settings_.find);
        for (const nlohmann::json& device : found["devices"]) {
            std::string address;
            try {
                // An address that cannot be made canonical is logged and skipped, and the rest of
                // the devices are still added.
                address = canonical_address(device["address"]);
            } catch (const ToolError& odd) {
                log_line(std::string("Discovery: ") + odd.what());
                continue;
            }
            // The lock is taken per device, so polling threads are never held for the whole
            // discovery.
            std::lock_guard<std::mutex> lock(mutex_);
            if (roster_.add_discovered(address) == FleetRoster::Added::kRefused) refused.push_back(address);
        }
    } catch (const ToolError& failure) {
        error = failure.what();
    }
    if (!refused.empty()) {
        // One log line per discovery for all refused addresses, kept short by first_few.
        log_line("Discovery: the fleet is full (--max-discovered " + std::to_string(settings_.max_discovered) +
                 "); not added: " + first_few(refused));
    }
    std::lock_guard<std::mutex> lock(mutex_);
    discovery_error_ = error;
}

// Compares against the last answered poll, even across silent polls in between. It runs under the
// lock and before record(), which makes this poll the printer's last answer.
void FleetPoller::note_counter_resets(const std::string& address, PrinterPoll& poll) {
    const FleetPrinter* printer = roster_.printer(address);
    if (!poll.answered || printer == nullptr || !printer->last_answer) return;
    json resets = json::array();
    for (const std::string& reset : counter_resets(*printer->last_answer, poll)) {
        log_line("Printer " + address + ": page counter went back (a reset or a replaced board), " + reset);
        resets.push_back(reset);
    }
    if (resets.empty()) return;
    json report = poll.report();
    // The resets are written into the report itself, so they travel with the poll that the roster
    // records.
    report["counterResets"] = resets;
    poll.set_report(report);
}

void FleetPoller::note_uptime(const std::string& address, PrinterPoll& poll, WallClock::time_point now) {
    const FleetPrinter* printer = roster_.printer(address);
    if (!poll.answered || printer == nullptr) return;
    // Seconds since the last recorded answer, handed to count_uptime_wraps along with that answer,
    // which may be null.
    const double between = std::chrono::duration<double>(now - printer->last_answered).count();
    if (count_uptime_wraps(printer->last_answer.get(), between, poll)) {
        log_line("Printer " + address + ": restarted (its uptime went back)");
    }
}

void FleetPoller::poll_all() {
    std::vector<std::string> addresses;
    std::shared_ptr<const FleetFile> credentials;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The address list and the fleet file are fixed for the whole cycle, so a reload during
        // polling changes nothing until the next cycle.
        addresses = roster_.begin_cycle();
        credentials = fleet_file_;
        cycle_.number += 1;
        cycle_.total = addresses.size();
        cycle_.waiting = roster_.waiting();
        cycle_.polled = cycle_.answered = 0;
        cycle_.running = true;
        cycle_.started = WallClock::now();
    }
    const auto started = std::chrono::steady_clock::now();
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        // stopping() is tested before fetch_add, so no index is taken once stopping; each index
        // goes to exactly one worker, since the atomic counter hands each out once.
        for (std::size_t i; !stopping() && (i = next.fetch_add(1)) < addresses.size();) {
            // The SNMP poll runs without the mutex; refused_bulk and last_answer each take it only
            // briefly.
            auto poll = std::make_shared<PrinterPoll>(
                poll_printer(addresses[i], credentials->options_for(addresses[i]),
                             {.low_fraction = settings_.low_fraction,
                              .refused_bulk = refused_bulk(addresses[i]),
                              .last_answer = last_answer(addresses[i])}));
            const WallClock::time_point now = WallClock::now();
            std::lock_guard<std::mutex> lock(mutex_);
            // insert succeeds only the first time, so the switch to GetNext is logged once per
            // printer.
            if (poll->refused_bulk && refused_bulk_.insert(addresses[i]).second) {
                log_line("Printer " + addresses[i] +
                         (poll->silent_after_bulk ? ": no answer to GetBulk" : ": refused GetBulk") +
                         "; its tables are read with GetNext from now on");
            }
            if (const FleetPrinter* printer = roster_.printer(addresses[i])) {
                for (const std::string& line :
                     state_changes(addresses[i], printer->last.get(), printer->last_answer.get(), *poll)) {
                    log_line(line);
                }
            }
            note_counter_resets(addresses[i], *poll);
            note_uptime(addresses[i], *poll, now);
            if (poll->answered) cycle_.answered += 1;
            cycle_.polled += 1;
            roster_.record(addresses[i], std::move(poll), now);
        }
    };
    // For example 8 workers and 3 addresses make 3 workers: 2 new threads plus the calling thread.
    // With no addresses the count is 0, and work() returns at once.
    const std::size_t count = std::min<std::size_t>(std::max(settings_.workers, 1), addresses.size());
    std::vector<std::thread> workers;
    for (std::size_t i = 1; i < count; ++i) workers.emplace_back(work);
    work();
    for (std::thread& worker : workers) worker.join();
    std::lock_guard<std::mutex> lock(mutex_);
    cycle_.running = false;
    cycle_.last_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    char summary[200];
    // snprintf cuts the summary to fit the 200-byte buffer rather than overflow it.
    std::snprintf(summary, sizeof summary, "Poll %llu: %zu of %zu printers answered in %.2f s",
                  static_cast<unsigned long long>(cycle_.number), cycle_.answered, cycle_.total,
                  cycle_.last_seconds);
    log_line(summary + (cycle_.waiting == 0 ? std::string()
                                            : "; " + std::to_string(cycle_.waiting) +
                                                  " silent printers wait for a later cycle"));
    // Forgetting runs only once a full cycle has been recorded, so each discovered printer's run
    // of silent polls is up to date.
    for (const std::string& address : roster_.forget_silent()) {
        log_line("Forgot " + address + ": found by a discovery, it has not answered " +
                 std::to_string(settings_.forget_after) + " polls in a row (--forget-after)");
    }
}

}  // namespace tolv::tool
