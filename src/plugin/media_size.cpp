/*
 * Matches a tray's measured sheet dimensions, in micrometres, to a code from a fixed table of
 * media sizes. It also turns a tray's sheet capacity and current level into a sheet count and a
 * percentage. The table is constexpr and is only read. media_sizes exposes it in its stored order.
 * media_dimension_to_size first sorts the two dimensions into short and long sides, then takes the
 * first row whose sides both lie within kMediaTolerance. Neither conversion holds state, and each
 * writes its outputs only in the cases it handles.
 */
#include "plugin/media_size.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace tolv::plugin {

namespace {
// Code, short side, long side; the first matching row wins, so the order
// matters.
constexpr std::array<MediaSize, 79> kMediaSizes{{
    {1, 215900, 279400},     {2, 215900, 355600},     {3, 254000, 330200},     {4, 228600, 304800},
    {5, 104775, 241300},     {6, 177800, 228600},     {7, 228600, 279400},     {8, 254000, 355600},
    {10, 152400, 228600},    {11, 254000, 381000},    {15, 431800, 558800},    {16, 558800, 863600},
    {17, 863600, 1117600},   {21, 841000, 1189000},   {22, 594000, 841000},    {23, 420000, 594000},
    {24, 297000, 420000},    {25, 210000, 297000},    {26, 148000, 210000},    {27, 105000, 148000},
    {28, 74000, 105000},     {29, 52000, 74000},      {30, 37000, 52000},      {31, 26000, 37000},
    {41, 1000000, 1414000},  {42, 707000, 1000000},   {43, 500000, 707000},    {44, 353000, 500000},
    {45, 250000, 353000},    {46, 176000, 250000},    {47, 125000, 176000},    {48, 88000, 125000},
    {49, 62000, 88000},      {50, 44000, 62000},      {51, 31000, 44000},      {61, 917000, 1297000},
    {62, 648000, 917000},    {63, 458000, 648000},    {64, 324000, 458000},    {65, 229000, 324000},
    {66, 162000, 229000},    {67, 114000, 162000},    {68, 81000, 114000},     {69, 57000, 81000},
    {70, 110000, 220000},    {81, 1030000, 1456000},  {82, 728000, 1030000},   {83, 515000, 728000},
    {84, 364000, 515000},    {85, 257000, 364000},    {86, 182000, 257000},    {87, 128000, 182000},
    {88, 91000, 128000},     {89, 64000, 91000},      {90, 45000, 64000},      {91, 32000, 45000},
    {10001, 279400, 431800}, {10002, 215900, 330200}, {10003, 100000, 148000}, {10005, 267000, 388000},
    {10006, 194000, 267000}, {10007, 140000, 215900}, {10008, 203200, 254000}, {10009, 304800, 457200},
    {10010, 304800, 482600}, {10011, 320000, 457200}, {10012, 320000, 450000}, {10013, 120000, 235000},
    {10014, 184200, 266700}, {10015, 270000, 390000}, {10016, 195000, 270000}, {10018, 223000, 297000},
    {10019, 226000, 310000}, {10020, 328000, 453000}, {10021, 148000, 200000}, {10022, 320000, 487700},
    {10023, 330200, 457200}, {10024, 330200, 482600}, {10025, 215000, 351000},
}};

// The difference is taken in long long so that extreme int32 inputs cannot overflow. For example,
// a side of 215900 and a measured 217000 differ by 1100, which is within 2000, so they match.
bool within_tolerance(std::int32_t side, std::int32_t measured) {
    return std::llabs(static_cast<long long>(side) - measured) <= kMediaTolerance;
}
}  // namespace

// A read-only view of all 79 rows, in the order the matcher scans them.
std::span<const MediaSize> media_sizes() { return kMediaSizes; }

void media_dimension_to_size(std::int32_t unit, std::int32_t feed, std::int32_t cross_feed,
                             std::int32_t* size_code, std::int32_t* direction) {
    // A negative dimension or a unit other than micrometres leaves both outputs untouched.
    if (unit != kDimUnitMicrometres || feed < 0 || cross_feed < 0) return;
    // Sorting the sides makes the match independent of orientation: 279400 x 215900 and 215900 x
    // 279400 both reach row 1. The direction output records which way round the sheet was.
    const std::int32_t shorter = std::min(feed, cross_feed);
    const std::int32_t longer = std::max(feed, cross_feed);
    // Worked case: feed 297500 and cross-feed 210400 give shorter 210400 and longer 297500. Row 25
    // is off by 400 and 500, so the code is 25 and, because feed >= cross_feed, the direction is
    // kFeedLongSide.
    for (const MediaSize& size : kMediaSizes) {
        if (within_tolerance(size.short_side, shorter) && within_tolerance(size.long_side, longer)) {
            *size_code = size.code;
            *direction = feed >= cross_feed ? kFeedLongSide : kFeedShortSide;
            // The scan stops at the first match, so when rows lie close together an earlier row
            // shadows a later one.
            return;
        }
    }
}

void convert_medium_level(std::int32_t unit, std::int32_t max_capacity, std::int32_t current,
                          std::int32_t* max_sheets, std::int32_t* percent) {
    // For a sheets unit, max_sheets takes the capacity unchanged and percent is rounded half up:
    // 37 of 250 gives (3700 + 50) / 250 = 15. A level above capacity gives more than 100, because
    // the result is clamped only at INT32_MAX.
    if (unit != kCapacityUnitSheets) return;
    *max_sheets = max_capacity;
    // A negative level or a capacity of zero or less yields percent -1, and the check also keeps
    // the division from dividing by zero. max_sheets has already been written at this point.
    if (current < 0 || max_capacity <= 0) {
        *percent = -1;
        return;
    }
    // In 64 bits: a level of millions of sheets must not overflow.
    const long long scaled = (static_cast<long long>(current) * 100 + 50) / max_capacity;
    *percent = static_cast<std::int32_t>(std::min<long long>(scaled, INT32_MAX));
}

}  // namespace tolv::plugin
