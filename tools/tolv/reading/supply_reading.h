// How a supply's level reads, in one rule for the command line, the pages
// and the metrics.
//
// A supply that is consumed (toner, ink, a drum) has a level: the part of
// its capacity left. A receptacle that fills (prtMarkerSuppliesClass 4: a
// waste toner box, waste ink) gives as its level the space it has left, so
// it is read as how full it is, and its states say "full", never "empty".
//
//   level -3                  "some remaining" (a receptacle: "some space left")
//   level or capacity -1      "not applicable" (no limit on it)
//   level or capacity -2,
//   capacity 0, other levels  "unknown" (no fraction)
//   level 0                   "empty" (a receptacle: "full")
//   fraction <= low           "low" (a receptacle: "almost full")
//   otherwise                 "ok"
// A level above its capacity (some printers give 150%) reads as full: the
// fraction is 1.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tolv::tool {

// The fraction at or below which a supply reads as low (10%).
inline constexpr double kDefaultLowFraction = 0.10;

struct SupplyReading {
    std::string state;
    bool receptacle = false;
    // What is left of a consumed supply, or how full a receptacle is, from 0
    // to 1; none when the printer does not give both numbers.
    std::optional<double> fraction;
};

SupplyReading read_supply(std::int32_t supply_class, std::int32_t level, std::int32_t capacity,
                          double low_fraction = kDefaultLowFraction);

}  // namespace tolv::tool
