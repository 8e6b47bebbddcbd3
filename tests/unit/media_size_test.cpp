// Media sizes and tray levels of the input trays.
#include <gtest/gtest.h>

#include <set>

#include "plugin/media_size.h"

using namespace tolv::plugin;

TEST(MediaSize, TableHasItsRowsInOrderWithDistinctCodes) {
    const auto sizes = media_sizes();
    ASSERT_EQ(sizes.size(), 79u);
    EXPECT_EQ(sizes.front().code, 1);
    EXPECT_EQ(sizes.back().code, 10025);
    std::set<std::int32_t> codes;
    for (const MediaSize& size : sizes) {
        EXPECT_TRUE(codes.insert(size.code).second) << size.code;
        EXPECT_LE(size.short_side, size.long_side) << size.code;
    }
}

TEST(MediaSize, DimensionsMatchTheFirstRowWithinTheTolerance) {
    const struct {
        std::int32_t unit, feed, cross_feed;
        std::int32_t code, direction;
    } cases[] = {
        {4, 297000, 210000, 25, 3},           // A4, long side fed
        {4, 210000, 297000, 25, 2},           // A4, short side fed
        {3, 297000, 210000, 10000, 1},        // not micrometres
        {4, 299000, 212000, 25, 3},           // 2000 off on both sides: still A4
        {4, 297000, 212001, 10000, 1},        // 2001 off: no row
        {4, 295000, 208000, 25, 3},           // 2000 below
        {4, 297000, 207999, 10000, 1},        // 2001 below
        {4, 279400, 215900, 1, 3},            // Letter
        {4, 215900, 215900, 10000, 1},        // square: nothing
        {4, 330200, 215900, 10002, 3},        // a vendor code
        {4, -1, 210000, 10000, 1},            // unknown dimension
        {4, 1189000, 841000, 21, 3},          // A0
        {4, 148000, 100000, 10003, 3},        // 5000 off A6: the postcard row
        {4, 148000, 105000, 27, 3},           // A6
        {4, 2147483647, -2147483647 - 1, 10000, 1},
    };
    for (const auto& c : cases) {
        std::int32_t code = 10000;
        std::int32_t direction = 1;
        media_dimension_to_size(c.unit, c.feed, c.cross_feed, &code, &direction);
        EXPECT_EQ(code, c.code) << c.feed << "x" << c.cross_feed;
        EXPECT_EQ(direction, c.direction) << c.feed << "x" << c.cross_feed;
    }
}

TEST(MediaSize, LevelsInSheetsBecomePercentRounded) {
    const struct {
        std::int32_t unit, max, current;
        std::int32_t sheets, percent;
    } cases[] = {
        {8, 500, 250, 500, 50},
        {8, 3, 1, 3, 50},      // (100 + 50) / 3
        {8, 3, 2, 3, 83},
        {8, 500, -2, 500, -1}, // unknown
        {8, 500, -3, 500, -1}, // some remaining
        {8, 0, 10, 0, -1},
        {8, -1, 10, -1, -1},
        {19, 500, 250, -1, -1},  // percent unit: left alone
        {8, 2000000000, 2000000000, 2000000000, 100},  // no overflow
    };
    for (const auto& c : cases) {
        std::int32_t sheets = -1;
        std::int32_t percent = -1;
        convert_medium_level(c.unit, c.max, c.current, &sheets, &percent);
        EXPECT_EQ(sheets, c.sheets) << c.max << "/" << c.current;
        EXPECT_EQ(percent, c.percent) << c.max << "/" << c.current;
    }
}
