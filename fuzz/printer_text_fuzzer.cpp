// A printer's octets through the decoder of tolv: the first octet picks a
// character set, the rest is the text. Whatever the octets, the text form
// is valid UTF-8, and so is the terminal form, without a control character.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "reading/printer_text.h"
#include "reading/text_escape.h"

namespace {
// Undeclared, the sets decoded apart, and sets of one, two and more octets.
const std::int32_t kCharsets[] = {0, 3, 4, 17, 18, 38, 106, 113, 114, 1013, 1014, 1015, 2026, 2252, 2258, 9999};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::int32_t charset = kCharsets[data[0] % (sizeof kCharsets / sizeof kCharsets[0])];
    const std::string octets(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string text = tolv::tool::printer_text(octets, charset, tolv::tool::TextForm::kText);
    if (!tolv::tool::is_valid_utf8(text)) std::abort();
    const std::string terminal = tolv::tool::printer_text(octets, charset, tolv::tool::TextForm::kTerminal);
    if (!tolv::tool::is_valid_utf8(terminal)) std::abort();
    for (const unsigned char c : terminal) {
        if (c < 0x20 || c == 0x7F) std::abort();
    }
    return 0;
}
