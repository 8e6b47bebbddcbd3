// DateAndTime octets (year in two octets, then month, day, hour, minutes,
// seconds, deci-seconds and the time zone) as a JOVDateTime.
#pragma once

#include <cstdint>

#include "tolvprobe/jov.h"

namespace tolv::plugin {

// Reads at most the first 11 octets; missing ones count as zero.
JOVDateTime date_and_time(const std::uint8_t* octets, std::uint32_t length);

}  // namespace tolv::plugin
