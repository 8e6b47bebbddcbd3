// Who is in the fleet, and what each printer said last. The printers the
// administrator names stay for good; those a discovery finds leave again
// once they have not answered a number of polls in a row, and the fleet
// holds at most so many of them, so that answers to a discovery from
// addresses that never answer a poll (spoofed, or hosts gone) cannot grow
// it without end. A printer is polled by one worker at a time, and a
// silent one less and less often (silent_retry_cycles). Addresses come in
// canonical (printer_address.h).
// Not locked: FleetPoller keeps it under its lock.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "serve/fleet/printer_poll.h"

namespace tolv::tool {

using WallClock = std::chrono::system_clock;

struct FleetPrinter {
    std::string address;
    bool named = false;  // named by the administrator, else found by a discovery
    std::shared_ptr<const PrinterPoll> last;         // null until its first poll ends
    std::shared_ptr<const PrinterPoll> last_answer;  // null until it first answers
    WallClock::time_point last_polled;
    WallClock::time_point last_answered;
    int silent_polls = 0;  // polls in a row it has not answered
    bool in_flight = false;          // a worker is polling it
    std::uint64_t next_cycle = 0;    // the first cycle that polls it again
};

// The cycles a printer waits before its next poll after `silent_polls`
// polls in a row that it did not answer: 1 (every cycle) while it answers,
// then 2, 4, 8 ... up to `limit`, so that switched-off printers do not
// spend a cycle on time-outs.
int silent_retry_cycles(int silent_polls, int limit);

class FleetRoster {
public:
    // A discovered printer leaves after `forget_after` polls in a row that
    // it did not answer; at most `max_discovered` discovered printers.
    // A silent printer waits at most `retry_limit` cycles for its next poll.
    FleetRoster(int forget_after, std::size_t max_discovered, int retry_limit = 16);

    // A printer of the administrator's; one already found by a discovery
    // becomes the administrator's.
    void add_named(const std::string& address);
    enum class Added { kNew, kKnown, kRefused };
    // kRefused when the fleet already holds its discovered printers.
    Added add_discovered(const std::string& address);
    // The administrator's printers are now these: the others named leave,
    // the new ones come, the rest keep what they said; the silent ones are
    // due in the next cycle (their credentials may have changed). Counts
    // added and removed. A printer that left comes back with what it said
    // last when a later set names it again (the last kDeparted that left
    // are kept for that).
    static constexpr std::size_t kDeparted = 1024;
    std::pair<std::size_t, std::size_t> set_named(const std::vector<std::string>& addresses);

    // Begins the next cycle: the printers due in it and not being polled
    // still, each now in flight until its record().
    std::vector<std::string> begin_cycle();
    // Printers that wait this cycle out after polls they did not answer.
    std::size_t waiting() const { return waiting_; }
    // The end of a printer's poll (one that has left meanwhile is skipped).
    void record(const std::string& address, std::shared_ptr<const PrinterPoll> poll, WallClock::time_point when);
    // Removes the discovered printers silent for too long; their addresses.
    std::vector<std::string> forget_silent();

    // In the order they became known.
    const std::vector<FleetPrinter>& printers() const { return printers_; }
    // The printer at the address; null when it is not in the fleet.
    const FleetPrinter* printer(const std::string& address) const;

private:
    FleetPrinter* find(const std::string& address);
    // Removes the printers `leaves` picks; their addresses.
    template <typename Picks>
    std::vector<std::string> remove_if(Picks leaves);

    const int forget_after_;
    const std::size_t max_discovered_;
    const int retry_limit_;
    std::uint64_t cycle_ = 0;
    std::size_t waiting_ = 0;
    std::vector<FleetPrinter> printers_;
    std::map<std::string, std::size_t> position_;  // address -> index in printers_
    std::vector<FleetPrinter> departed_;            // named printers a set_named removed, oldest first
    std::size_t discovered_ = 0;
};

}  // namespace tolv::tool
