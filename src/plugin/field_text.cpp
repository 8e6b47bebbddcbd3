/*
 * Writes texts and value texts into the plug-in's fixed-width fields or into whole strings.
 * copy_bounded does all cutting and terminating; the value functions ask the value for its text
 * form and either copy it into a field or keep it whole.
 */
#include "plugin/field_text.h"

#include <cstring>

#include "plugin/released.h"
#include "tolvcomm/byte_string.h"
#include "tolvcomm/result_codes.h"

namespace tolv::plugin {

void copy_bounded(char* field, std::size_t width, const char* text, std::size_t length) {
    if (width == 0) return;
    std::size_t kept = 0;
    if (text != nullptr) {
        const void* nul = std::memchr(text, '\0', length);
        if (nul != nullptr) length = static_cast<std::size_t>(static_cast<const char*>(nul) - text);
        // A text that fits is kept whole, else it is cut to width - 1: with width 8, a 10-byte
        // text keeps 7 bytes and a 5-byte text keeps 5.
        kept = length < width ? length : width - 1;
        std::memcpy(field, text, kept);
    }
    field[kept] = '\0';
}

std::int32_t copy_value_text(const IPmsValue* value, char* field, std::size_t width) {
    if (width == 0) return 0;
    field[0] = '\0';
    if (value == nullptr) return 0;
    std::int32_t code = 0;
    IPmcByteString* text = value->to_text(&code);
    // A missing text reads as an empty field unless it failed for want of memory.
    if (text == nullptr) return code == kErrNoMemory ? code : 0;
    copy_bounded(field, width, text->get_data(), text->get_length());
    text->release();
    return 0;
}

std::int32_t value_text(const IPmsValue* value, std::string* text) {
    text->clear();
    if (value == nullptr) return 0;
    std::int32_t code = 0;
    Released<IPmcByteString> made;
    made.object = value->to_text(&code);
    if (made.object == nullptr) return code == kErrNoMemory ? code : 0;
    if (made.object->get_data() != nullptr) text->assign(made.object->get_data(), made.object->get_length());
    return 0;
}

}  // namespace tolv::plugin
