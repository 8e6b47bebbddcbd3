// Texts into fixed-width fields: the one rule of the plug-in for a text
// longer than its field is to keep its first (width - 1) bytes and the
// terminating NUL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "tolvcomm/value.h"

namespace tolv::plugin {

// Copies up to the first NUL of `text` (of `length` bytes), cut to the
// field, and terminates it.
void copy_bounded(char* field, std::size_t width, const char* text, std::size_t length);

// The same for a NUL-terminated text (null copies as empty).
template <std::size_t Width>
void copy_field(char (&field)[Width], const char* text);

// The value's text form into the field (empty when the value has none or
// is null); -3 when the text could not be made for want of memory.
std::int32_t copy_value_text(const IPmsValue* value, char* field, std::size_t width);

// The value's text form whole, zero octets and all (empty as above).
std::int32_t value_text(const IPmsValue* value, std::string* text);

}  // namespace tolv::plugin

#include <cstring>

template <std::size_t Width>
void tolv::plugin::copy_field(char (&field)[Width], const char* text) {
    copy_bounded(field, Width, text, text == nullptr ? 0 : std::strlen(text));
}
