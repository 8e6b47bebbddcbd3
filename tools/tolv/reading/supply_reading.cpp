/*
 * Turns a supply's class, level and capacity into a state word and, where both numbers are usable,
 * a fraction from 0 to 1. The cases are tested in the order of the header's table, so level -3
 * wins over a capacity of -1.
 */
#include "reading/supply_reading.h"

#include <algorithm>

namespace tolv::tool {

namespace {
constexpr std::int32_t kReceptacleClass = 4;
}  // namespace

SupplyReading read_supply(std::int32_t supply_class, std::int32_t level, std::int32_t capacity,
                          double low_fraction) {
    SupplyReading reading;
    reading.receptacle = supply_class == kReceptacleClass;
    if (level == -3) {
        reading.state = reading.receptacle ? "some space left" : "some remaining";
    } else if (level == -1 || capacity == -1) {
        reading.state = "not applicable";
    } else if (level < 0 || capacity <= 0) {
        reading.state = "unknown";
    } else {
        // A level over its capacity is capped at 1. A receptacle at level 5 of 100 has 0.05 left,
        // so its fraction is 0.95, and it reads "almost full" at the default low of 0.10.
        const double left = std::min(1.0, static_cast<double>(level) / capacity);
        reading.fraction = reading.receptacle ? 1.0 - left : left;
        if (level == 0) {
            reading.state = reading.receptacle ? "full" : "empty";
        } else if (left <= low_fraction) {
            reading.state = reading.receptacle ? "almost full" : "low";
        } else {
            reading.state = "ok";
        }
    }
    return reading;
}

}  // namespace tolv::tool
