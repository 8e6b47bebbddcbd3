/*
 * Unpacks DateAndTime octets into a JOVDateTime: the year is big-endian across the first two
 * octets, and the next five octets are read as signed values.
 */
#include "plugin/date_time.h"

#include <cstring>

namespace tolv::plugin {

JOVDateTime date_and_time(const std::uint8_t* octets, std::uint32_t length) {
    // Zeroed first, so a null pointer or a short input leaves the missing fields at 0.
    std::uint8_t buffer[12] = {};
    if (octets != nullptr) std::memcpy(buffer, octets, length < 11 ? length : 11);
    const auto signed_octet = [&](int i) { return static_cast<std::int16_t>(static_cast<std::int8_t>(buffer[i])); };
    JOVDateTime time{};
    // For example, octets 1 and 2 give a year of 258. An octet of 0xFF in a later field reads as
    // -1 through signed_octet.
    time.year = static_cast<std::int16_t>(buffer[0] * 256 + buffer[1]);
    time.month = signed_octet(2);
    time.day = signed_octet(3);
    time.hour = signed_octet(4);
    time.minutes = signed_octet(5);
    time.seconds = signed_octet(6);
    return time;
}

}  // namespace tolv::plugin
