/*
 * Decides from two answers' system uptimes whether the counter wrapped or the printer restarted,
 * and carries the wrap count forward into each new poll.
 */
#include "serve/fleet/uptime_wraps.h"

#include <cmath>
#include <optional>

namespace tolv::tool {

namespace {
std::optional<double> uptime_of(const PrinterPoll& poll) {
    if (!poll.answered || !poll.has("system")) return std::nullopt;
    const nlohmann::json report = poll.report();
    const nlohmann::json& uptime = report["system"]["upTimeSeconds"];
    return uptime.is_number() ? std::optional(uptime.get<double>()) : std::nullopt;
}
}  // namespace

double unwrapped_uptime(double uptime_seconds, int wraps) { return uptime_seconds + wraps * kUptimeWrapSeconds; }

bool count_uptime_wraps(const PrinterPoll* before, double seconds_between, PrinterPoll& now) {
    // Reset first, so every early return leaves 0, the count for a restart or an unknown uptime.
    now.uptime_wraps = 0;
    const std::optional<double> uptime = uptime_of(now);
    const std::optional<double> uptime_before = before != nullptr ? uptime_of(*before) : std::nullopt;
    if (!uptime || !uptime_before) return false;
    if (*uptime >= *uptime_before) {
        now.uptime_wraps = before->uptime_wraps;
        return false;
    }
    // The agent's clock and ours drift apart a little, and the uptime is
    // read in whole seconds.
    const double tolerance = 60 + 0.01 * std::abs(seconds_between);
    const double expected = *uptime_before + seconds_between;
    // Example: the last answer read 42949600 s, and 100 s later the uptime reads 28.3. Then 28.3 +
    // 42949672.96 - 42949700 = 1.26, which is within the 61 s tolerance, so this counts as a wrap.
    if (std::abs(*uptime + kUptimeWrapSeconds - expected) <= tolerance) {
        now.uptime_wraps = before->uptime_wraps + 1;
        return false;
    }
    return true;
}

}  // namespace tolv::tool
