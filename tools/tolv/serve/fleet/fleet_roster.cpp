/*
 * Keeps the fleet's printers in a vector, in the order they became known, with a map from address
 * to index that every lookup uses and that remove_if rebuilds after each erase. begin_cycle
 * advances the cycle count and marks each due printer in flight; record ends that poll and sets
 * its next due cycle from silent_retry_cycles. set_named swaps the named set, parking printers
 * that leave in departed_ so a later set restores their last polls, while discovered_ counts
 * unnamed printers against the cap.
 */
#include "serve/fleet/fleet_roster.h"

#include <algorithm>
#include <set>
#include <utility>

namespace tolv::tool {

// Doubles once per silent poll and stops at the limit, so the loop cannot overflow: 0 silent polls
// give 1, 3 give 8, 10 with limit 16 give 16. The max with 1 keeps a limit of zero or less from
// giving no wait.
int silent_retry_cycles(int silent_polls, int limit) {
    int cycles = 1;
    for (int i = 0; i < silent_polls && cycles < limit; ++i) cycles *= 2;
    return std::max(std::min(cycles, limit), 1);
}

FleetRoster::FleetRoster(int forget_after, std::size_t max_discovered, int retry_limit)
    : forget_after_(forget_after), max_discovered_(max_discovered), retry_limit_(retry_limit) {}

FleetPrinter* FleetRoster::find(const std::string& address) {
    // The pointer goes into printers_, so it holds only until printers_ grows or is erased from.
    return const_cast<FleetPrinter*>(std::as_const(*this).printer(address));
}

void FleetRoster::add_named(const std::string& address) {
    if (FleetPrinter* known = find(address)) {
        // A discovered printer that becomes named no longer counts against max_discovered_.
        if (!known->named) discovered_ -= 1;
        known->named = true;
        return;
    }
    // Taken before push_back, so it is the new element's index.
    position_[address] = printers_.size();
    const auto left = std::find_if(departed_.begin(), departed_.end(),
                                   [&address](const FleetPrinter& p) { return p.address == address; });
    if (left == departed_.end()) {
        printers_.push_back({address, true, nullptr, nullptr, {}, {}, 0, false, 0});
        return;
    }
    // Back after a reload left it out: with what it said last. A poll that
    // was under way when it left was dropped, and it is due now.
    printers_.push_back(*left);
    printers_.back().in_flight = false;
    printers_.back().next_cycle = 0;
    departed_.erase(left);
}

FleetRoster::Added FleetRoster::add_discovered(const std::string& address) {
    if (find(address) != nullptr) return Added::kKnown;
    if (discovered_ >= max_discovered_) return Added::kRefused;
    position_[address] = printers_.size();
    printers_.push_back({address, false, nullptr, nullptr, {}, {}, 0, false, 0});
    discovered_ += 1;
    return Added::kNew;
}

const FleetPrinter* FleetRoster::printer(const std::string& address) const {
    const auto at = position_.find(address);
    return at != position_.end() ? &printers_[at->second] : nullptr;
}

void FleetRoster::record(const std::string& address, std::shared_ptr<const PrinterPoll> poll,
                         WallClock::time_point when) {
    FleetPrinter* printer = find(address);
    if (printer == nullptr) return;
    printer->in_flight = false;
    printer->last_polled = when;
    // poll must not be null.
    if (poll->answered) {
        printer->last_answered = when;
        printer->last_answer = poll;
        printer->silent_polls = 0;
    } else {
        printer->silent_polls += 1;
    }
    // Example: at cycle 5 after a third silent poll with limit 16, next_cycle is 13, so
    // begin_cycle counts it as waiting through cycle 12 and hands it out at 13; an answer gives
    // cycle_ + 1, the very next cycle.
    printer->next_cycle = cycle_ + static_cast<std::uint64_t>(silent_retry_cycles(printer->silent_polls, retry_limit_));
    printer->last = std::move(poll);
}

std::vector<std::string> FleetRoster::begin_cycle() {
    cycle_ += 1;
    waiting_ = 0;
    std::vector<std::string> due;
    for (FleetPrinter& printer : printers_) {
        // A printer still in flight is neither handed out again nor counted as waiting.
        if (printer.in_flight) continue;
        if (printer.next_cycle > cycle_) {
            waiting_ += 1;
            continue;
        }
        printer.in_flight = true;
        due.push_back(printer.address);
    }
    return due;
}

template <typename Picks>
std::vector<std::string> FleetRoster::remove_if(Picks leaves) {
    std::vector<std::string> removed;
    for (const FleetPrinter& printer : printers_) {
        if (leaves(printer)) {
            removed.push_back(printer.address);
            // Counted before erasing, while the printer's named flag can still be read.
            if (!printer.named) discovered_ -= 1;
        }
    }
    if (removed.empty()) return removed;
    // The same predicate picks the same printers as the loop above, so discovered_ matches what is
    // erased.
    printers_.erase(std::remove_if(printers_.begin(), printers_.end(), leaves), printers_.end());
    position_.clear();
    for (std::size_t i = 0; i < printers_.size(); ++i) position_[printers_[i].address] = i;
    return removed;
}

std::vector<std::string> FleetRoster::forget_silent() {
    return remove_if([this](const FleetPrinter& p) { return !p.named && p.silent_polls >= forget_after_; });
}

std::pair<std::size_t, std::size_t> FleetRoster::set_named(const std::vector<std::string>& addresses) {
    const std::set<std::string> kept(addresses.begin(), addresses.end());
    const auto leaves = [&kept](const FleetPrinter& p) { return p.named && !kept.count(p.address); };
    for (const FleetPrinter& printer : printers_) {
        if (leaves(printer)) departed_.push_back(printer);
    }
    // Drops the oldest so at most kDeparted are kept.
    if (departed_.size() > kDeparted) departed_.erase(departed_.begin(), departed_.end() - kDeparted);
    const std::size_t removed = remove_if(leaves).size();
    std::size_t added = 0;
    for (const std::string& address : addresses) {
        const FleetPrinter* known = printer(address);
        // Checked before add_named, so a discovered printer now named is not counted as added,
        // while one brought back from departed_ is.
        if (known == nullptr) added += 1;
        add_named(address);
    }
    // The new file may mend a silent printer's credentials: it is asked in
    // the next cycle rather than after its wait.
    for (FleetPrinter& printer : printers_) {
        if (printer.silent_polls > 0) printer.next_cycle = 0;
    }
    return {added, removed};
}

}  // namespace tolv::tool
