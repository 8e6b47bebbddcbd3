// The requests of tolv serve that talk SNMP themselves (a printer outside
// the fleet, a discovery, a cancel) run a few at a time: a request takes a
// turn or is refused at once, rather than holding a worker that the pages
// and the metrics need while it waits for a printer.
#pragma once

#include <atomic>

namespace tolv::tool {

class SnmpTurns {
public:
    explicit SnmpTurns(int count) : free_(count) {}
    bool try_take() {
        int free = free_.load();
        while (free > 0) {
            if (free_.compare_exchange_weak(free, free - 1)) return true;
        }
        return false;
    }
    void give_back() { free_.fetch_add(1); }

private:
    std::atomic<int> free_;
};

// Why a request that found no turn free is refused (503).
inline constexpr const char* kBusy = "the server is talking to as many printers as it may; try again in a moment";

// A turn for as long as it lives, when there was one free.
class Turn {
public:
    explicit Turn(SnmpTurns& turns) : turns_(turns), taken_(turns.try_take()) {}
    ~Turn() {
        if (taken_) turns_.give_back();
    }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;
    explicit operator bool() const { return taken_; }

private:
    SnmpTurns& turns_;
    bool taken_;
};

}  // namespace tolv::tool
