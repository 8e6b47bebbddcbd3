// Media sizes of the input trays: the table of known sizes in micrometres
// and the conversions of a tray's dimensions and level.
#pragma once

#include <cstdint>
#include <span>

namespace tolv::plugin {

struct MediaSize {
    std::int32_t code;
    std::int32_t short_side;  // micrometres
    std::int32_t long_side;
};

inline constexpr std::int32_t kUnknownMediaSize = 10000;
inline constexpr std::int32_t kUnknownDirection = 1;
inline constexpr std::int32_t kFeedShortSide = 2;
inline constexpr std::int32_t kFeedLongSide = 3;
inline constexpr std::int32_t kDimUnitMicrometres = 4;
inline constexpr std::int32_t kCapacityUnitSheets = 8;
// How far a dimension may be off a table row and still match it.
inline constexpr std::int32_t kMediaTolerance = 2000;

std::span<const MediaSize> media_sizes();

// The first row within the tolerance of both sides; the outputs stay as
// they were without one, or for a unit other than micrometres.
void media_dimension_to_size(std::int32_t unit, std::int32_t feed, std::int32_t cross_feed,
                             std::int32_t* size_code, std::int32_t* direction);

// Sheets and percent of a tray whose capacity unit is sheets; the outputs
// stay as they were for other units.
void convert_medium_level(std::int32_t unit, std::int32_t max_capacity, std::int32_t current,
                          std::int32_t* max_sheets, std::int32_t* percent);

}  // namespace tolv::plugin
