#include "reading/text_escape.h"

#include <cctype>
#include <cstdint>
#include <cstdio>

namespace tolv::tool {

namespace {
// The length of the valid UTF-8 sequence at `i` and its code point, or 0.
std::size_t sequence_length(const std::string& s, std::size_t i, std::uint32_t* code_point = nullptr) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (c < 0x80) {
        if (code_point != nullptr) *code_point = c;
        return 1;
    }
    if ((c & 0xE0) == 0xC0) {
        length = 2;
        code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        length = 3;
        code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        length = 4;
        code = c & 0x07;
    } else {
        return 0;
    }
    if (i + length > s.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(s[i + k]);
        if ((next & 0xC0) != 0x80) return 0;
        code = (code << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values past Unicode are not text.
    static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
    if (code_point != nullptr) *code_point = code;
    return length;
}

// C0 and C1 controls (NEL among them) and DEL, and Unicode's line and
// paragraph separators (U+2028, U+2029): a reader may break a line there.
bool is_control(std::uint32_t code) {
    return code < 0x20 || code == 0x7F || (code >= 0x80 && code < 0xA0) || code == 0x2028 || code == 0x2029;
}

// Unicode's format characters (general category Cf): invisible, yet they
// reorder the text around them (U+202E turns what follows right to left)
// or hide in it (zero-width characters).
bool is_format(std::uint32_t code) {
    static constexpr std::uint32_t kRanges[][2] = {
        {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},
        {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200F},   {0x202A, 0x202E},
        {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
        {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
        {0xE0020, 0xE007F},
    };
    for (const auto& [first, last] : kRanges) {
        if (code < first) return false;
        if (code <= last) return true;
    }
    return false;
}
}  // namespace

bool is_valid_utf8(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = sequence_length(bytes, i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

std::string escape_text(const std::string& bytes) {
    std::string out;
    char hex[8];
    for (std::size_t i = 0; i < bytes.size();) {
        std::uint32_t code = 0;
        const std::size_t length = sequence_length(bytes, i, &code);
        if (length == 0 || is_control(code) || is_format(code)) {
            // Invalid bytes, controls and format characters: shown, never obeyed.
            const std::size_t shown = length == 0 ? 1 : length;
            for (std::size_t k = 0; k < shown; ++k) {
                std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(bytes[i + k]));
                out += hex;
            }
            i += shown;
            continue;
        }
        if (code == '\\') out += '\\';
        out.append(bytes, i, length);
        i += length;
    }
    return out;
}

namespace {
// The octets of '%' and hexadecimal digit pairs (one to eight octets), or
// false for any other text.
bool hex_octets(const std::string& text, std::string* octets) {
    if (text.size() < 3 || text.size() > 17 || text.size() % 2 == 0 || text[0] != '%') return false;
    octets->clear();
    for (std::size_t i = 1; i < text.size(); i += 2) {
        if (!std::isxdigit(static_cast<unsigned char>(text[i])) ||
            !std::isxdigit(static_cast<unsigned char>(text[i + 1]))) {
            return false;
        }
        octets->push_back(static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16)));
    }
    return true;
}

// The plug-in writes an identifier in hexadecimal only when it holds a zero
// octet, and reads that form back when it names a zero octet or more than
// three octets (a raw identifier has at most eight characters).
bool plugin_escaped(const std::string& octets) {
    return octets.find('\0') != std::string::npos || octets.size() > 3;
}
}  // namespace

std::string job_id_text(const std::string& bytes) {
    if (bytes.empty()) return bytes;  // a job listed without identifier
    // The plug-in's own form for identifiers with zero octets stays as it is.
    std::string octets;
    if (hex_octets(bytes, &octets) && plugin_escaped(octets)) return bytes;
    bool plain = !bytes.empty() && bytes[0] != '%';
    for (const unsigned char c : bytes) plain = plain && c > 0x20 && c < 0x7F;
    if (plain) return bytes;
    std::string out = "%";
    char hex[4];
    for (const unsigned char c : bytes) {
        std::snprintf(hex, sizeof hex, "%02x", c);
        out += hex;
    }
    return out;
}

std::string job_id_for_plugin(const std::string& shown) {
    std::string octets;
    if (!hex_octets(shown, &octets) || plugin_escaped(octets)) return shown;
    return octets;
}

std::size_t utf8_sequence_length(const std::string& bytes, std::size_t i) { return sequence_length(bytes, i); }

}  // namespace tolv::tool
