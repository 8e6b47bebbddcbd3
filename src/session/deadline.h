// A time by which a wait must end: never, or some milliseconds after the
// deadline was set. The exchanges of one discovery share one deadline, so
// that the discovery ends in time however many engines it asks and however
// slowly they answer. Read from platform::tick_count, so that a scripted
// network's time moves it too.
#pragma once

#include <cstdint>

#include "platform/kernel.h"

namespace tolv {

class Deadline {
public:
    // tick_count wraps at 32 bits: a deadline further away than half of
    // that (about 24 days) is no deadline.
    static constexpr std::uint64_t kFarthestMs = 0x7FFFFFFFu;

    static Deadline never() { return Deadline(0, kFarthestMs + 1); }
    static Deadline after_ms(std::uint64_t ms) { return Deadline(platform::tick_count(), ms); }

    bool is_never() const { return allowed_ms_ > kFarthestMs; }
    // Milliseconds left (0 once passed); kFarthestMs for no deadline.
    std::uint64_t left_ms() const {
        if (is_never()) return kFarthestMs;
        const std::uint32_t spent = platform::tick_count() - start_;
        return spent >= allowed_ms_ ? 0 : allowed_ms_ - spent;
    }
    bool passed() const { return left_ms() == 0; }
    // Whichever of the two ends first.
    Deadline sooner(const Deadline& other) const { return other.left_ms() < left_ms() ? other : *this; }

private:
    Deadline(std::uint32_t start, std::uint64_t allowed_ms) : start_(start), allowed_ms_(allowed_ms) {}

    std::uint32_t start_;
    std::uint64_t allowed_ms_;
};

}  // namespace tolv
