#include "reading/printer_text.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "reading/text_escape.h"

namespace tolv::tool {

namespace {
constexpr std::int32_t kUtf8 = 106;
constexpr std::int32_t kUtf16Be = 1013;
constexpr std::int32_t kUtf16Le = 1014;
constexpr std::int32_t kUtf16 = 1015;
constexpr const char* kFallback = "CP1252";  // Windows-1252

struct Charset {
    std::int32_t mibenum;
    const char* iconv;
};
// The sets printers declare, by their IANA MIBenum. Shift_JIS is read as
// Windows' form of it (CP932), which printers send: ASCII in its lower
// half (a backslash, not a yen sign) and the NEC and IBM extensions.
constexpr Charset kCharsets[] = {
    {3, "ASCII"},      {4, "ISO-8859-1"}, {5, "ISO-8859-2"},  {6, "ISO-8859-3"},    {7, "ISO-8859-4"},
    {8, "ISO-8859-5"}, {9, "ISO-8859-6"}, {10, "ISO-8859-7"}, {11, "ISO-8859-8"},   {12, "ISO-8859-9"},
    {17, "CP932"},     {18, "EUC-JP"},    {38, "EUC-KR"},     {111, "ISO-8859-15"}, {113, "GBK"},
    {114, "GB18030"},  {2024, "CP932"},   {2025, "GB2312"},   {2026, "BIG5"},       {2250, "CP1250"},
    {2251, "CP1251"},  {2252, "CP1252"},  {2253, "CP1253"},   {2254, "CP1254"},     {2255, "CP1255"},
    {2256, "CP1256"},  {2257, "CP1257"},  {2258, "CP1258"},
};

const char* iconv_name(std::int32_t charset) {
    for (const Charset& known : kCharsets) {
        if (known.mibenum == charset) return known.iconv;
    }
    return nullptr;
}

// Collects the pieces of a text up to its first NUL character.
class Pieces {
public:
    void text(const char* utf8, std::size_t length) {
        if (ended_) return;
        const char* nul = std::find(utf8, utf8 + length, '\0');
        ended_ = nul != utf8 + length;
        if (nul == utf8) return;
        if (pieces_.empty() || !pieces_.back().decoded) pieces_.push_back({true, {}});
        pieces_.back().octets.append(utf8, static_cast<std::size_t>(nul - utf8));
    }
    void undecoded(const char* octets, std::size_t length) {
        if (!ended_) pieces_.push_back({false, std::string(octets, length)});
    }
    std::vector<TextPiece> take() { return std::move(pieces_); }

private:
    std::vector<TextPiece> pieces_;
    bool ended_ = false;
};

// UTF-8 by the terminal's own rules (glibc's iconv takes code points past
// U+10FFFF); each invalid octet is a unit of its own.
void decode_utf8(const std::string& octets, Pieces* pieces) {
    for (std::size_t i = 0; i < octets.size();) {
        const std::size_t length = utf8_sequence_length(octets, i);
        if (length == 0) {
            pieces->undecoded(&octets[i], 1);
            ++i;
        } else {
            pieces->text(&octets[i], length);
            i += length;
        }
    }
}

// Through iconv, resuming after each unit (`unit` octets) it cannot decode.
void decode_with_iconv(const std::string& octets, const char* name, std::size_t unit, Pieces* pieces) {
    iconv_t converter = iconv_open("UTF-8", name);
    if (converter == reinterpret_cast<iconv_t>(-1)) {  // no such module here: ASCII at least
        for (const char& octet : octets) {
            if (static_cast<unsigned char>(octet) < 0x80) {
                pieces->text(&octet, 1);
            } else {
                pieces->undecoded(&octet, 1);
            }
        }
        return;
    }
    char buffer[1024];
    // Some sets (Windows-1255, -1258) hold a letter back for the accent that
    // may follow; a flush gives it before what comes next.
    const auto flush = [&] {
        char* out = buffer;
        std::size_t out_left = sizeof buffer;
        iconv(converter, nullptr, nullptr, &out, &out_left);
        pieces->text(buffer, static_cast<std::size_t>(out - buffer));
    };
    std::string input = octets;  // iconv's input is not const
    char* in = input.data();
    std::size_t in_left = input.size();
    while (in_left > 0) {
        char* out = buffer;
        std::size_t out_left = sizeof buffer;
        const std::size_t done = iconv(converter, &in, &in_left, &out, &out_left);
        const int error = errno;
        pieces->text(buffer, static_cast<std::size_t>(out - buffer));
        if (done != static_cast<std::size_t>(-1) || error == E2BIG) continue;
        // EILSEQ: one unit that does not decode; EINVAL: an unfinished
        // sequence at the end, unit by unit.
        flush();
        std::size_t skipped = error == EILSEQ ? std::min(unit, in_left) : in_left;
        while (skipped > 0) {
            const std::size_t length = std::min(unit, skipped);
            pieces->undecoded(in, length);
            in += length;
            in_left -= length;
            skipped -= length;
        }
    }
    flush();
    iconv_close(converter);
}

void decode_utf16(const std::string& octets, bool big_endian, Pieces* pieces) {
    std::string body = octets;
    if (body.size() >= 2 && body.compare(0, 2, "\xFE\xFF") == 0) {
        big_endian = true;
        body.erase(0, 2);
    } else if (body.size() >= 2 && body.compare(0, 2, "\xFF\xFE") == 0) {
        big_endian = false;
        body.erase(0, 2);
    }
    decode_with_iconv(body, big_endian ? "UTF-16BE" : "UTF-16LE", 2, pieces);
}
}  // namespace

std::vector<TextPiece> decode_printer_text(const std::string& octets, std::int32_t charset) {
    Pieces pieces;
    if (charset == kUtf8) {
        decode_utf8(octets, &pieces);
    } else if (charset == kUtf16 || charset == kUtf16Be || charset == kUtf16Le) {
        decode_utf16(octets, charset != kUtf16Le, &pieces);
    } else if (const char* name = iconv_name(charset); name != nullptr) {
        decode_with_iconv(octets, name, 1, &pieces);
    } else {
        // Not declared: in these sets a NUL octet is the NUL character.
        const std::string text = octets.substr(0, octets.find('\0'));
        is_valid_utf8(text) ? decode_utf8(text, &pieces) : decode_with_iconv(text, kFallback, 1, &pieces);
    }
    return pieces.take();
}

std::string printer_text(const std::string& octets, std::int32_t charset, TextForm form) {
    std::string out;
    char hex[8];
    for (const TextPiece& piece : decode_printer_text(octets, charset)) {
        if (piece.decoded) {
            out += form == TextForm::kText ? piece.octets : escape_text(piece.octets);
        } else if (form == TextForm::kText) {
            out += "\xEF\xBF\xBD";  // U+FFFD REPLACEMENT CHARACTER
        } else {
            for (const unsigned char octet : piece.octets) {
                std::snprintf(hex, sizeof hex, "\\x%02X", octet);
                out += hex;
            }
        }
    }
    return out;
}

}  // namespace tolv::tool
