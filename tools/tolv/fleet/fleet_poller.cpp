/*
 * Runs the fleet's polling on one background thread: each cycle may run a discovery, then polls
 * every known printer with a pool of worker threads, then sleeps out the rest of the interval. The
 * printer list, address index, cycle counters, discovery error and stop flag are all guarded by
 * mutex_, which is released while a printer is being read. start is called once after
 * construction, the destructor stops and joins the thread, and snapshot gives any thread a
 * consistent copy.
 */
#include "fleet/fleet_poller.h"

#include <atomic>
#include <cstdio>

#include "tool_error.h"

namespace tolv::tool {

FleetPoller::FleetPoller(const SnmpOptions& options, FleetSettings settings)
    : options_(options), settings_(std::move(settings)) {
    // Named printers go in before the thread starts, so the first cycle already polls them; add
    // drops a duplicate in the list.
    for (const std::string& address : settings_.named) add(address, true);
}

FleetPoller::~FleetPoller() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Setting the flag under the lock means run's wait predicate cannot miss it between its
        // check and its sleep.
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void FleetPoller::start() { thread_ = std::thread([this] { run(); }); }

FleetSnapshot FleetPoller::snapshot() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return {printers_, cycle_, discovery_error_, settings_.interval, WallClock::now()};
}

bool FleetPoller::stopping() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return stopping_;
}

void FleetPoller::add(const std::string& address, bool named) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (position_.count(address) != 0) return;
    position_[address] = printers_.size();
    printers_.push_back({address, named, nullptr, nullptr, {}, {}});
}

void FleetPoller::run() {
    while (!stopping()) {
        const auto started = std::chrono::steady_clock::now();
        if (settings_.discover) discover();
        poll_all();
        std::unique_lock<std::mutex> lock(mutex_);
        // The wait is measured from the cycle's start, so a cycle longer than the interval is
        // followed at once by the next.
        wake_.wait_until(lock, started + settings_.interval, [this] { return stopping_; });
    }
}

void FleetPoller::discover() {
    std::string error;
    try {
        const nlohmann::json found = find_printers(options_, settings_.find);
        for (const nlohmann::json& device : found["devices"]) add(device["address"], false);
    } catch (const ToolError& failure) {
        error = failure.what();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // A successful discovery clears the error, so it shows only while discoveries keep failing.
    discovery_error_ = error;
}

void FleetPoller::poll_all() {
    std::vector<std::string> addresses;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const FleetPrinter& printer : printers_) addresses.push_back(printer.address);
        cycle_.number += 1;
        cycle_.total = addresses.size();
        cycle_.polled = cycle_.answered = 0;
        cycle_.running = true;
        cycle_.started = WallClock::now();
    }
    const auto started = std::chrono::steady_clock::now();
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        // Threads take indices from next, so each address is polled once per cycle; a stop ends
        // the loop before a new poll, not during one.
        for (std::size_t i; !stopping() && (i = next.fetch_add(1)) < addresses.size();) {
            auto poll = std::make_shared<const PrinterPoll>(poll_printer(addresses[i], options_));
            const WallClock::time_point now = WallClock::now();
            std::lock_guard<std::mutex> lock(mutex_);
            FleetPrinter& printer = printers_[position_.at(addresses[i])];
            printer.last_polled = now;
            if (poll->answered) {
                printer.last_answered = now;
                printer.last_answer = poll;
                cycle_.answered += 1;
            }
            printer.last = std::move(poll);
            cycle_.polled += 1;
        }
    };
    // The calling thread is one of the workers: with 4 workers and 2 printers, count is 2 and one
    // extra thread starts; with no printers, none does.
    const std::size_t count = std::min<std::size_t>(std::max(settings_.workers, 1), addresses.size());
    std::vector<std::thread> workers;
    for (std::size_t i = 1; i < count; ++i) workers.emplace_back(work);
    work();
    for (std::thread& worker : workers) worker.join();
    std::lock_guard<std::mutex> lock(mutex_);
    cycle_.running = false;
    cycle_.last_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // One line a cycle for the administrator's log.
    std::printf("Poll %llu: %zu of %zu printers answered in %.2f s\n", static_cast<unsigned long long>(cycle_.number),
                cycle_.answered, cycle_.total, cycle_.last_seconds);
    std::fflush(stdout);
}

}  // namespace tolv::tool
