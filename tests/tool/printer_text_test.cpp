// A printer's texts decoded from the character set it declares: as text
// (JSON, the page, metric labels) and for a terminal, with octets that do
// not decode and sequences cut short.
#include <gtest/gtest.h>

#include <string>

#include "reading/printer_text.h"
#include "reading/text_escape.h"

using namespace tolv::tool;

namespace {
using namespace std::string_literals;
// The UTF-8 form of U+FFFD. Expected texts are built from it: in UTF-8 each rejected octet gets
// its own, so the three-octet surrogate gives three, while in UTF-16 each rejected 16-bit unit
// gives one.
const std::string kReplacement = "\xEF\xBF\xBD";  // U+FFFD
}  // namespace

// Each case is checked in both forms. kText puts U+FFFD where octets do not decode and keeps
// controls as they are, while kTerminal writes those octets and controls as \xHH and doubles a
// backslash. For "Tray 4\nLarge" the text keeps the line feed and the terminal form shows \x0A.
TEST(PrinterText, DecodesByTheDeclaredCharacterSet) {
    const struct {
        const char* what;
        // 0 means undeclared: valid UTF-8 is read as UTF-8 and anything else as Windows-1252. A
        // number not in the table falls back to the same rule.
        std::int32_t charset;  // IANA MIBenum
        // A std::string, so octets written with the s suffix keep their NULs where a plain literal
        // would stop at the first one. Some literals are split, as "a\xFF" "b", because a hex
        // escape would otherwise swallow the hex letter after it.
        std::string octets;
        std::string text;
        std::string terminal;
    } cases[] = {
        {"UTF-8 with a line feed", 106, "Tray 4\nLarge", "Tray 4\nLarge", "Tray 4\\x0ALarge"},
        {"UTF-8, an octet that is none", 106, "a\xFF" "b", "a" + kReplacement + "b", "a\\xFFb"},
        {"UTF-8, a surrogate", 106, "a\xED\xA0\x80", "a" + kReplacement + kReplacement + kReplacement,
         "a\\xED\\xA0\\x80"},
        {"UTF-8 past U+10FFFF", 106, "\xF4\x90\x80\x80", kReplacement + kReplacement + kReplacement + kReplacement,
         "\\xF4\\x90\\x80\\x80"},
        {"UTF-8 cut short", 106, "caf\xC3", "caf" + kReplacement, "caf\\xC3"},
        {"a text ends at its NUL", 106, "ab\0cd"s, "ab", "ab"},
        {"US-ASCII keeps to seven bits", 3, "caf\xE9", "caf" + kReplacement, "caf\\xE9"},
        {"ISO-8859-1", 4, "caf\xE9", "caf\xC3\xA9", "caf\xC3\xA9"},
        {"Windows-1252", 2252, "\x80 5", "\xE2\x82\xAC 5", "\xE2\x82\xAC 5"},
        {"Windows-1252 lacks 0x81", 2252, "\x81", kReplacement, "\\x81"},
        {"Shift_JIS", 17, "\x83\x67\x83\x8C\x83\x43 1", "トレイ 1", "トレイ 1"},
        {"Shift_JIS 0x5C is a backslash", 17, "C:\x5Cspool", "C:\\spool", "C:\\\\spool"},
        {"Shift_JIS with the NEC signs", 17, "\x87\x40", "①", "①"},
        {"Shift_JIS, an octet it lacks", 17, "\x83\x67\xFF\x83\x43", "ト" + kReplacement + "イ", "ト\\xFFイ"},
        {"Shift_JIS, a lead octet at the end", 17, "\x83\x67\x83", "ト" + kReplacement, "ト\\x83"},
        {"UTF-16 without a mark is big-endian", 1015, "\0T\0r"s, "Tr", "Tr"},
        {"UTF-16 with a little-endian mark", 1015, "\xFF\xFET\0r\0"s, "Tr", "Tr"},
        {"UTF-16 with a big-endian mark", 1015, "\xFE\xFF\0T\0r"s, "Tr", "Tr"},
        {"UTF-16BE, its mark dropped", 1013, "\xFE\xFF\x30\xC8"s, "ト", "ト"},
        {"UTF-16BE with the other mark", 1013, "\xFF\xFE\xC8\x30"s, "ト", "ト"},
        {"UTF-16LE", 1014, "\xC8\x30\xEC\x30"s, "トレ", "トレ"},
        {"UTF-16 of odd length", 1015, "\0A\x42"s, "A" + kReplacement, "A\\x42"},
        {"UTF-16, a lone high surrogate", 1015, "\xD8\x00\0A"s, kReplacement + "A", "\\xD8\\x00A"},
        {"UTF-16, a lone low surrogate", 1015, "\0A\xDC\x00"s, "A" + kReplacement, "A\\xDC\\x00"},
        {"UTF-16, a surrogate pair", 1015, "\xD8\x3D\xDE\x00"s, "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"UTF-16, a high surrogate at the end", 1015, "\0A\xD8\x3D"s, "A" + kReplacement, "A\\xD8\\x3D"},
        {"UTF-16 ends at its NUL", 1015, "\0A\0\0\0B"s, "A", "A"},
        {"UTF-16, a control", 1015, "\0A\0\x1B"s, "A\x1B", "A\\x1B"},
        {"Windows-1258, a letter before an octet it lacks", 2258, "a\x81", "a" + kReplacement, "a\\x81"},
        {"undeclared, UTF-8", 0, "caf\xC3\xA9", "caf\xC3\xA9", "caf\xC3\xA9"},
        {"undeclared, not UTF-8: Windows-1252", 0, "caf\xE9 \x80", "caf\xC3\xA9 \xE2\x82\xAC",
         "caf\xC3\xA9 \xE2\x82\xAC"},
        {"undeclared, an octet Windows-1252 lacks", 0, "\xE9\x81", "\xC3\xA9" + kReplacement, "\xC3\xA9\\x81"},
        {"undeclared, UTF-8 up to its NUL", 0, "\xC3\xA9\0\xFF"s, "\xC3\xA9", "\xC3\xA9"},
        {"a set not in the table reads as undeclared", 9999, "caf\xE9", "caf\xC3\xA9", "caf\xC3\xA9"},
        {"a backslash", 106, "a\\b", "a\\b", "a\\\\b"},
        {"empty", 1015, "", "", ""},
    };
    for (const auto& c : cases) {
        // One loop runs every case, so the trace names the case in any failure.
        SCOPED_TRACE(c.what);
        const std::string text = printer_text(c.octets, c.charset, TextForm::kText);
        EXPECT_EQ(text, c.text);
        // Holds for every case, including those with octets that do not decode, because each such
        // octet is replaced rather than copied.
        EXPECT_TRUE(is_valid_utf8(text));
        EXPECT_EQ(printer_text(c.octets, c.charset, TextForm::kTerminal), c.terminal);
    }
}

// Every set of the table opens in iconv under the name given it.
TEST(PrinterText, EachSetOfTheTableDecodesItsOwnLetters) {
    // One letter per set, each from octets at or above 0x80, so the check depends on that set's
    // own table rather than on ASCII.
    const struct {
        std::int32_t charset;
        std::string octets;
        std::string text;
    } cases[] = {
        {5, "\xB1", "ą"},          {6, "\xBC", "ĵ"},        {7, "\xB3", "ŗ"},         {8, "\xD0", "а"},
        {9, "\xC7", "ا"},          {10, "\xE1", "α"},       {11, "\xE0", "א"},        {12, "\xFD", "ı"},
        {18, "\xA4\xA2", "あ"},    {38, "\xB0\xA1", "가"},  {111, "\xA4", "€"},       {113, "\xC4\xE3", "你"},
        {114, "\x81\x30\x81\x30", "\xC2\x80"},               {2024, "\x87\x40", "①"}, {2025, "\xC4\xE3", "你"},
        {2026, "\xA7\x41", "你"},  {2250, "\x9A", "š"},     {2251, "\xC0", "А"},      {2253, "\xE1", "α"},
        {2254, "\xFD", "ı"},       {2255, "\xE0", "א"},     {2256, "\xC7", "ا"},      {2257, "\xE0", "ą"},
        {2258, "\xD5", "Ơ"},
    };
    for (const auto& c : cases) {
        // Traces the charset number, the only thing that tells these cases apart.
        SCOPED_TRACE(c.charset);
        EXPECT_EQ(printer_text(c.octets, c.charset, TextForm::kText), c.text);
    }
}

TEST(PrinterText, PiecesKeepTheOctetsThatDidNotDecode) {
    // Read as big-endian UTF-16 without a mark: 0x0041 is A, 0xD800 is a high surrogate with no
    // low one after it, 0x0042 is B, and the odd last octet 0x43 is left over, giving four pieces.
    const std::vector<TextPiece> pieces = decode_printer_text("\0A\xD8\x00\0B\x43"s, 1015);
    ASSERT_EQ(pieces.size(), 4u);
    EXPECT_TRUE(pieces[0].decoded);
    // A decoded piece holds its UTF-8 text, not the two source octets.
    EXPECT_EQ(pieces[0].octets, "A");
    EXPECT_FALSE(pieces[1].decoded);
    EXPECT_EQ(pieces[1].octets, "\xD8\x00"s);  // one unit of UTF-16
    EXPECT_EQ(pieces[2].octets, "B");
    EXPECT_FALSE(pieces[3].decoded);
    // The trailing odd octet stays a piece of its own rather than joining B.
    EXPECT_EQ(pieces[3].octets, "\x43");
}
