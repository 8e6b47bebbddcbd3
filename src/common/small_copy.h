// Copies of at most 32 bytes without the string instructions a compiler
// picks for a bounded memcpy of unknown length (slow to start on many
// processors): two fixed-size moves that may overlap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tolv {

inline void copy_small(std::uint8_t* to, const std::uint8_t* from, std::size_t count) {
    if (count >= 16) {  // up to 32
        std::memcpy(to, from, 16);
        std::memcpy(to + count - 16, from + count - 16, 16);
    } else if (count >= 8) {
        std::memcpy(to, from, 8);
        std::memcpy(to + count - 8, from + count - 8, 8);
    } else if (count >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + count - 4, from + count - 4, 4);
    } else {
        for (std::size_t i = 0; i < count; ++i) to[i] = from[i];
    }
}

}  // namespace tolv
