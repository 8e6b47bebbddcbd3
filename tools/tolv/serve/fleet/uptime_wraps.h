// A printer's uptime over the wraps of its counter. sysUpTime is in
// hundredths of a second in 32 bits: it goes back to 0 every 497 days of
// running, which is no restart. A restart is an uptime that went back by
// more than such a wrap explains, given the time between the two answers.
#pragma once

#include <chrono>

#include "serve/fleet/printer_poll.h"

namespace tolv::tool {

inline constexpr double kUptimeWrapSeconds = 4294967296.0 / 100;

// The uptime counted on over `wraps` wraps.
double unwrapped_uptime(double uptime_seconds, int wraps);

// The wraps of the printer's uptime in `now` (its new answer), from its
// last answer `before` (null when none) `seconds_between` seconds earlier:
// those of `before`, one more when a wrap explains an uptime that went
// back, 0 when nothing does (a restart; also when either poll did not read
// the uptime). Sets now.uptime_wraps; true when the printer restarted.
bool count_uptime_wraps(const PrinterPoll* before, double seconds_between, PrinterPoll& now);

}  // namespace tolv::tool
