// Reads the authoritative engine ID out of an SNMPv3 message's header
// without decoding the rest: enough to tell which engine sent a message
// that the security layer could not take (for example a Report from an
// engine whose ID is not the one the request was built for).
#pragma once

#include <cstddef>
#include <cstdint>

namespace tolv::ber {

// Copies the msgAuthoritativeEngineID of the SNMPv3 message in
// [message, message + length) into `engine_id` (room for `capacity` bytes)
// and gives its length; false when the message is not a readable SNMPv3
// message with the USM security parameters, or the ID does not fit.
bool read_v3_engine_id(const std::uint8_t* message, std::size_t length, std::uint8_t* engine_id, std::size_t capacity,
                       std::size_t* engine_id_length);

}  // namespace tolv::ber
