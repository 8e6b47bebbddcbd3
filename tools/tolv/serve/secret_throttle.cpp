/*
 * Keeps a count of wrong secrets per client in a map guarded by one mutex. judge clears the entry
 * on a right secret. On a wrong one it first checks the wait left from the previous wrong secret,
 * then counts the new failure. wait_left, failed and succeeded each take the lock for their own
 * step, and make_room runs under failed's lock.
 */
#include "serve/secret_throttle.h"

#include <algorithm>

#include "serve/fleet/printer_address.h"

namespace tolv::tool {

namespace {
constexpr auto kFirstWait = std::chrono::seconds(1);
constexpr auto kLongestWait = std::chrono::minutes(5);
constexpr auto kForgetAfter = std::chrono::hours(1);
constexpr std::size_t kMostClients = 4096;
}  // namespace

SecretThrottle::Verdict SecretThrottle::judge(const std::string& client_address, bool right, Clock::time_point now) {
    const std::string client = folded_address(client_address);  // one client, over IPv4 or IPv6
    if (right) {
        succeeded(client);
        return {true, false, {}};
    }
    // The wait must be read before failed sets a new one from now; in the other order every wrong
    // try would count as too soon.
    const bool too_soon = wait_left(client, now).count() > 0;
    return {false, too_soon, failed(client, now)};
}

std::chrono::milliseconds SecretThrottle::wait_left(const std::string& client, Clock::time_point now) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = clients_.find(client);
    if (found == clients_.end() || found->second.until <= now) return std::chrono::milliseconds(0);
    // Rounds up, so a remainder under 1 ms still counts as a wait and too_soon holds right up to
    // `until`.
    return std::chrono::ceil<std::chrono::milliseconds>(found->second.until - now);
}

std::chrono::milliseconds SecretThrottle::failed(const std::string& client, Clock::time_point now) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Room is made only when a new client is about to be inserted by the next line.
    if (clients_.count(client) == 0) make_room(now);
    Failures& failures = clients_[client];
    // More than an hour since the last wrong secret restarts the count, so the wait falls back to
    // 1 s.
    if (failures.count > 0 && now - failures.last > kForgetAfter) failures.count = 0;
    failures.count += 1;
    const std::chrono::milliseconds wait =
        std::min<std::chrono::milliseconds>(kFirstWait * (1LL << std::min(failures.count - 1, 20)), kLongestWait);
    failures.until = now + wait;
    failures.last = now;
    return wait;
}

void SecretThrottle::succeeded(const std::string& client) {
    std::lock_guard<std::mutex> lock(mutex_);
    clients_.erase(client);
}

void SecretThrottle::make_room(Clock::time_point now) {
    // When the table is full, entries quiet for over an hour go first. If none do, the single
    // entry with the oldest last failure is removed, so 4096 entries become 4095 before the new
    // client is added.
    if (clients_.size() < kMostClients) return;
    std::erase_if(clients_, [&](const auto& entry) { return now - entry.second.last > kForgetAfter; });
    if (clients_.size() < kMostClients) return;
    const auto quietest = std::min_element(clients_.begin(), clients_.end(),
                                           [](const auto& a, const auto& b) { return a.second.last < b.second.last; });
    clients_.erase(quietest);
}

}  // namespace tolv::tool
