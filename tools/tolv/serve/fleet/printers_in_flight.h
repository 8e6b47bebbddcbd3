// At most one read of a printer at a time, whoever asks: the poller's
// workers and GET /probe both read through poll_printer, and a printer
// (a small embedded agent) should never answer two of them at once. A
// second read of the same address waits for the first to end.
#pragma once

#include <condition_variable>
#include <mutex>
#include <set>
#include <string>

namespace tolv::tool {

class PrintersInFlight {
public:
    // Held while a printer is read; lets the next reader in when it ends.
    class Hold {
    public:
        Hold(PrintersInFlight& owner, std::string address);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        PrintersInFlight& owner_;
        const std::string address_;
    };

    // Waits until no other read of `address` is under way.
    Hold hold(const std::string& address) { return Hold(*this, address); }
    bool busy(const std::string& address) const;

private:
    mutable std::mutex mutex_;
    std::condition_variable released_;
    std::set<std::string> busy_;
};

// The one of this process.
PrintersInFlight& printers_in_flight();

}  // namespace tolv::tool
