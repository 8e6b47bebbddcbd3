// The conversions behind the status records: DateAndTime, the code rules
// and the job identifiers in their two directions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugin/code_rules.h"
#include "plugin/date_time.h"
#include "plugin/job_id.h"
#include "tolvcomm/result_codes.h"

using namespace tolv;
using namespace tolv::plugin;

// The year comes from the first two octets, high octet first: {0x07} alone gives 7 * 256 = 1792
// because the missing low octet counts as 0. 0xFF 0xFF gives -1 because the year is a signed
// 16-bit value, and later octets are read as signed bytes, so 0x80 gives -128. Missing octets
// leave fields at 0. Octets past the eleventh are ignored: forty octets of 0x01 give 1 * 256 + 1 =
// 257. A null pointer gives zeros whatever the length.
TEST(StatusRecords, DateAndTimeReadsAtMostElevenOctets) {
    const struct {
        std::vector<std::uint8_t> octets;
        std::int16_t year, month, day, hour, minutes, seconds;
    } cases[] = {
        {{0x07, 0xDA, 0x0A, 0x04, 0x00, 0x05, 0x1E, 0x00}, 2010, 10, 4, 0, 5, 30},
        {{0x07, 0xEA, 0x0C, 0x0C, 0x09, 0x2A, 0x1E, 0x00, '+', 1, 0}, 2026, 12, 12, 9, 42, 30},
        {{}, 0, 0, 0, 0, 0, 0},
        {{0x07}, 1792, 0, 0, 0, 0, 0},
        {{0xFF, 0xFF, 0xFF, 0x80, 0x7F, 0x01, 0x02}, -1, -1, -128, 127, 1, 2},  // octets after the year are signed
        {std::vector<std::uint8_t>(40, 0x01), 257, 1, 1, 1, 1, 1},
    };
    for (const auto& c : cases) {
        const JOVDateTime t = date_and_time(c.octets.data(), static_cast<std::uint32_t>(c.octets.size()));
        EXPECT_EQ(t.year, c.year) << c.octets.size();
        EXPECT_EQ(t.month, c.month);
        EXPECT_EQ(t.day, c.day);
        EXPECT_EQ(t.hour, c.hour);
        EXPECT_EQ(t.minutes, c.minutes);
        EXPECT_EQ(t.seconds, c.seconds);
    }
    const JOVDateTime none = date_and_time(nullptr, 8);
    EXPECT_EQ(none.year, 0);
}

// A rule returns the last arc only when the text is a known prefix followed by exactly one
// accepted arc, and 0 otherwise. A deeper OID, a leading zero, a missing or non-numeric last arc
// and null all give 0. Accepted device codes are not one range: 7 and 110 fall between accepted
// values and are refused.
TEST(StatusRecords, CodeRulesMatchWholeKnownOidsOnly) {
    const struct {
        std::int32_t (*rule)(const char*);
        const char* oid;
        std::int32_t code;
    } cases[] = {
        {storage_type_code, "1.3.6.1.2.1.25.2.1.4", 4},
        {storage_type_code, "1.3.6.1.2.1.25.2.1.8", 8},
        {storage_type_code, "1.3.6.1.2.1.25.2.1.9", 0},
        {storage_type_code, "1.3.6.1.2.1.25.2.1.4.1", 0},
        {storage_type_code, "1.3.6.1.2.1.25.2.1.04", 0},
        {storage_type_code, "1.3.6.1.2.1.25.2.1", 0},
        {storage_type_code, nullptr, 0},
        {device_type_code, "1.3.6.1.2.1.25.3.1.5", 5},
        {device_type_code, "1.3.6.1.2.1.25.3.1.7", 0},
        {device_type_code, "1.3.6.1.2.1.25.3.1.10", 10},
        {device_type_code, "1.3.6.1.2.1.25.3.1.21", 21},
        {device_type_code, "1.3.6.1.2.1.25.3.1.22", 0},
        {device_type_code, "1.3.6.1.4.1.46712.8.52.2.101", 101},
        {device_type_code, "1.3.6.1.4.1.46712.8.52.2.110", 0},
        {device_type_code, "1.3.6.1.4.1.46712.8.52.2.154", 154},
        {device_type_code, "1.3.6.1.4.1.46712.8.52.2.207", 207},
        {device_type_code, "1.3.6.1.4.1.46712.8.52.2.5", 0},
        {device_type_code, "1.3.6.1.2.1.25.3.1.101", 0},
        {job_state_code, "1.3.6.1.4.1.46712.8.58.2.1", 1},
        {job_state_code, "1.3.6.1.4.1.46712.8.58.2.12", 12},
        {job_state_code, "1.3.6.1.4.1.46712.8.58.2.13", 0},
        {job_state_code, "1.3.6.1.4.1.46712.8.58.2", 0},
        {job_state_code, "1.3.6.1.4.1.46712.8.58.2.3x", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.rule(c.oid), c.code) << (c.oid ? c.oid : "null");
}

// The first arc is skipped, the second is the octet count, and the arcs after it are the octets.
// Arcs past the count are ignored, a shorter run is taken as it is, and an arc above 255 gives
// kErrIndexType. If any octet is zero, the whole id is written as % plus two lowercase hex digits
// per octet: 1.3.74.0.55 gives 4a, 00 and 37. No octet arc at all, or text that is not an OID,
// fails.
TEST(StatusRecords, JobIdentifiersDecodeFromTheIndex) {
    // Stands for any result other than kOk. For these cases only the inequality is checked, and
    // the field is not.
    constexpr std::int32_t kSomeFailure = 1;
    const struct {
        const char* index;
        std::int32_t result;
        std::string id;
    } cases[] = {
        {"1.8.1.2.3.4.5.6.7.8", kOk, "\x01\x02\x03\x04\x05\x06\x07\x08"},
        {"2.8.74.128.195.169.255.16.127.1", kOk, "J\x80\xC3\xA9\xFF\x10\x7F\x01"},
        {"1.8.74.0.0.7.0.0.0.42", kOk, "%4a0000070000002a"},  // zero octets: escaped
        {"1.8.1.2.3.4.5.6.7.8.9", kOk, "\x01\x02\x03\x04\x05\x06\x07\x08"},  // further arcs are not the id
        {"1.8.1.2.3.4.5.6.7.256", kErrIndexType, ""},
        {"1.8.1.2.3.4.5.6.7", kOk, "\x01\x02\x03\x04\x05\x06\x07"},  // fewer octets: all there are
        {"1.4.74.66.45.55", kOk, "JB-7"},
        {"1.3.74.0.55", kOk, "%4a0037"},
        {"1.8", kSomeFailure, ""},
        {"1", kSomeFailure, ""},
        {"not.an.oid", kSomeFailure, ""},
    };
    for (const auto& c : cases) {
        char field[256] = "untouched";
        const std::int32_t result = job_id_from_index(c.index, field, sizeof field);
        if (c.result == kSomeFailure) {
            EXPECT_NE(result, kOk) << c.index;
        } else {
            EXPECT_EQ(result, c.result) << c.index;
        }
        if (c.result == kOk) {
            EXPECT_EQ(std::string(field), c.id) << c.index;
        }
    }
}

// The suffix is the prefix, the octet count and each octet as a decimal arc. A % text is decoded
// in either hex case only when it names a zero octet or has at least four octets. %4a0037 gives
// 74, 0 and 55, so the count is 3. Any other text, including one with a non-hex digit, is carried
// byte by byte, and the empty id becomes 101.0.
TEST(StatusRecords, CancelIndexCarriesEveryOctetAsAnArcUpTo255) {
    const struct {
        std::string id;
        const char* suffix;
    } cases[] = {
        {"\x01\x02\x03\x04\x05\x06\x07\x08", "101.8.1.2.3.4.5.6.7.8"},
        {"J\x80\xC3\xA9\xFF\x10\x7F\x01", "101.8.74.128.195.169.255.16.127.1"},
        {"%4a0000070000002a", "101.8.74.0.0.7.0.0.0.42"},
        {"%4A0000070000002A", "101.8.74.0.0.7.0.0.0.42"},
        {"%4a00000700000x2a", "101.17.37.52.97.48.48.48.48.48.55.48.48.48.48.48.120.50.97"},  // not hex: as is
        {"abc", "101.3.97.98.99"},
        {"JB-7", "101.4.74.66.45.55"},
        {"%4a0037", "101.3.74.0.55"},
        {"%12", "101.3.37.49.50"},  // names no zero octet: the text itself
        {"%4a42", "101.5.37.52.97.52.50"},
        {"%80c3a9ff", "101.4.128.195.169.255"},  // four octets and more: a host's escape
        {"", "101.0"},
    };
    for (const auto& c : cases) {
        std::string suffix;
        ASSERT_EQ(cancel_index(c.id.c_str(), "101", &suffix), kOk);
        EXPECT_EQ(suffix, c.suffix);
    }
}
