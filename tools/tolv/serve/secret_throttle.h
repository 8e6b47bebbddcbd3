// Slows the guessing of a secret (the cancel secret, the bearer token) by
// one client at one route, without locking out whoever holds the right
// one: the right secret is taken at once, at any time, and clears the
// client. After a wrong secret, the client's next try should wait: 1 s,
// then twice as long after each further wrong one, up to 5 minutes; a
// wrong one that comes within that wait is answered 429 (and counted). An
// hour without a wrong secret clears the client too. Each route keeps its
// own throttle, so a wrong try at one slows no other; and a header sent
// where the route asks for no secret is not a try.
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

    // What becomes of a try whose secret was `right`.
    struct Verdict {
        bool right = false;
        bool too_soon = false;               // wrong, and within the wait of the last wrong one: 429
        std::chrono::milliseconds wait{0};   // wrong: how long the next try should wait (Retry-After)
    };
    Verdict judge(const std::string& client, bool right, Clock::time_point now);

private:
    // How long the client must still wait; zero when it may try now.
    std::chrono::milliseconds wait_left(const std::string& client, Clock::time_point now);
    // Counts a wrong secret; returns the wait before the client's next try.
    std::chrono::milliseconds failed(const std::string& client, Clock::time_point now);
    void succeeded(const std::string& client);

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
