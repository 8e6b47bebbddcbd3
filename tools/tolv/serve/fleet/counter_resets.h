// Page counters only grow, unless the printer's board was replaced or its
// counters reset: such a fall is named as a reset, never read as a
// negative number of pages.
#pragma once

#include <string>
#include <vector>

#include "serve/fleet/printer_poll.h"

namespace tolv::tool {

// "marker 1: life count 254310 -> 12 impressions" for every counter of
// `now` that is lower than in `before` (both answered polls of one printer).
std::vector<std::string> counter_resets(const PrinterPoll& before, const PrinterPoll& now);

}  // namespace tolv::tool
