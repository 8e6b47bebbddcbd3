/*
 * A Hold's constructor waits until its address leaves the shared set, then adds it; its destructor
 * removes the address and wakes every waiter, and each waiter rechecks its own address.
 */
#include "serve/fleet/printers_in_flight.h"

namespace tolv::tool {

PrintersInFlight::Hold::Hold(PrintersInFlight& owner, std::string address)
    : owner_(owner), address_(std::move(address)) {
    std::unique_lock<std::mutex> lock(owner_.mutex_);
    owner_.released_.wait(lock, [this] { return owner_.busy_.count(address_) == 0; });
    owner_.busy_.insert(address_);
}

PrintersInFlight::Hold::~Hold() {
    {
        std::lock_guard<std::mutex> lock(owner_.mutex_);
        owner_.busy_.erase(address_);
    }
    // The notify comes after the lock is released, so woken waiters do not block on it again.
    owner_.released_.notify_all();
}

bool PrintersInFlight::busy(const std::string& address) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return busy_.count(address) != 0;
}

PrintersInFlight& printers_in_flight() {
    static PrintersInFlight instance;
    return instance;
}

}  // namespace tolv::tool
