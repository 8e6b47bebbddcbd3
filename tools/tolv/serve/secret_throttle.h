// Slows the guessing of the cancel secret. After a wrong secret, the
// client's address waits before its next try: 1 s, then twice as long
// after each further wrong one, up to 5 minutes; a try that comes too soon
// is refused without being looked at. A right secret clears the address,
// and so does an hour without a wrong one.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>

namespace tolv::tool {

class SecretThrottle {
public:
    using Clock = std::chrono::steady_clock;

    // How long the client must still wait; zero when it may try now.
    std::chrono::milliseconds wait_left(const std::string& client, Clock::time_point now);
    // Counts a wrong secret; returns the wait before the client's next try.
    std::chrono::milliseconds failed(const std::string& client, Clock::time_point now);
    void succeeded(const std::string& client);

private:
    struct Failures {
        int count = 0;
        Clock::time_point until;  // no try before this
        Clock::time_point last;   // the last wrong secret
    };
    // Keeps the table small: forgets quiet addresses, then the quietest.
    void make_room(Clock::time_point now);

    std::mutex mutex_;
    std::map<std::string, Failures> clients_;
};

}  // namespace tolv::tool
