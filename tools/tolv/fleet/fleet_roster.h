// Who is in the fleet, and what each printer said last. The printers the
// administrator names stay for good; those a discovery finds leave again
// once they have not answered a number of polls in a row, and the fleet
// holds at most so many of them, so that answers to a discovery from
// addresses that never answer a poll (spoofed, or hosts gone) cannot grow
// it without end. Addresses come in canonical (printer_address.h).
// Not locked: FleetPoller keeps it under its lock.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fleet/printer_poll.h"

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
};

class FleetRoster {
public:
    // A discovered printer leaves after `forget_after` polls in a row that
    // it did not answer; at most `max_discovered` discovered printers.
    FleetRoster(int forget_after, std::size_t max_discovered);

    // A printer of the administrator's; one already found by a discovery
    // becomes the administrator's.
    void add_named(const std::string& address);
    enum class Added { kNew, kKnown, kRefused };
    // kRefused when the fleet already holds its discovered printers.
    Added add_discovered(const std::string& address);
    // The end of a printer's poll (one that has left meanwhile is skipped).
    void record(const std::string& address, std::shared_ptr<const PrinterPoll> poll, WallClock::time_point when);
    // Removes the discovered printers silent for too long; their addresses.
    std::vector<std::string> forget_silent();

    // In the order they became known.
    const std::vector<FleetPrinter>& printers() const { return printers_; }

private:
    FleetPrinter* find(const std::string& address);

    const int forget_after_;
    const std::size_t max_discovered_;
    std::vector<FleetPrinter> printers_;
    std::map<std::string, std::size_t> position_;  // address -> index in printers_
    std::size_t discovered_ = 0;
};

}  // namespace tolv::tool
