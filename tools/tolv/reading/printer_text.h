// A printer's texts in the character set it declares. The Printer MIB names
// the set by its IANA number (MIBenum) in prtLocalizationCharacterSet, the
// vendor's localisation table alike; the texts are decoded from it into
// Unicode with glibc's iconv.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tolv::tool {

// A piece of a decoded text: UTF-8, or one unit of the printer's octets that
// did not decode (one octet; two in UTF-16, a lone octet at its end).
struct TextPiece {
    bool decoded = true;
    std::string octets;
};

// The printer's octets decoded from `charset` (a MIBenum). A text ends at
// its first NUL character, as in the plug-in's records. A byte order mark
// at the start of UTF-16 says its order (else UTF-16 is big-endian) and is
// dropped. A charset of 0 (the printer declares none) or one not in the
// table reads as UTF-8 when the octets are valid UTF-8, else as
// Windows-1252: what printers that are not in UTF-8 mostly send, and
// ISO-8859-1's printable characters besides.
std::vector<TextPiece> decode_printer_text(const std::string& octets, std::int32_t charset);

// How a printer's text is written out: as text (valid UTF-8, an octet that
// did not decode as U+FFFD) for JSON, the page and metric labels; or for a
// terminal, control characters and octets that did not decode as \xNN.
enum class TextForm { kText, kTerminal };
std::string printer_text(const std::string& octets, std::int32_t charset, TextForm form);

}  // namespace tolv::tool
