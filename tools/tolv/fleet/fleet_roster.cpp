/*
 * Keeps the fleet's printers in a vector in the order they became known, with position_ mapping
 * each address to its index; every lookup goes through find, and a removal rebuilds that map.
 * discovered_ counts the entries that are not named, and it is what the max_discovered cap is
 * checked against.
 */
#include "fleet/fleet_roster.h"

#include <algorithm>

namespace tolv::tool {

FleetRoster::FleetRoster(int forget_after, std::size_t max_discovered)
    : forget_after_(forget_after), max_discovered_(max_discovered) {}

FleetPrinter* FleetRoster::find(const std::string& address) {
    const auto at = position_.find(address);
    return at == position_.end() ? nullptr : &printers_[at->second];
}

void FleetRoster::add_named(const std::string& address) {
    if (FleetPrinter* known = find(address)) {
        // A discovered printer that becomes named no longer counts against the cap.
        if (!known->named) discovered_ -= 1;
        known->named = true;
        return;
    }
    position_[address] = printers_.size();
    printers_.push_back({address, true, nullptr, nullptr, {}, {}, 0});
}

FleetRoster::Added FleetRoster::add_discovered(const std::string& address) {
    if (find(address) != nullptr) return Added::kKnown;
    // With max_discovered 0, every new discovered address is refused.
    if (discovered_ >= max_discovered_) return Added::kRefused;
    position_[address] = printers_.size();
    printers_.push_back({address, false, nullptr, nullptr, {}, {}, 0});
    discovered_ += 1;
    return Added::kNew;
}

void FleetRoster::record(const std::string& address, std::shared_ptr<const PrinterPoll> poll,
                         WallClock::time_point when) {
    FleetPrinter* printer = find(address);
    if (printer == nullptr) return;
    printer->last_polled = when;
    if (poll->answered) {
        printer->last_answered = when;
        printer->last_answer = poll;
        // An answer resets the count, so only polls missed in a row lead forget_silent to remove
        // it.
        printer->silent_polls = 0;
    } else {
        printer->silent_polls += 1;
    }
    printer->last = std::move(poll);
}

std::vector<std::string> FleetRoster::forget_silent() {
    std::vector<std::string> forgotten;
    const auto silent_too_long = [this](const FleetPrinter& p) { return !p.named && p.silent_polls >= forget_after_; };
    for (const FleetPrinter& printer : printers_) {
        if (silent_too_long(printer)) forgotten.push_back(printer.address);
    }
    if (forgotten.empty()) return forgotten;
    printers_.erase(std::remove_if(printers_.begin(), printers_.end(), silent_too_long), printers_.end());
    discovered_ -= forgotten.size();
    // Erasing shifts the later entries down, so every index in position_ is rebuilt from scratch;
    // pointers from find are invalid after this.
    position_.clear();
    for (std::size_t i = 0; i < printers_.size(); ++i) position_[printers_[i].address] = i;
    return forgotten;
}

}  // namespace tolv::tool
