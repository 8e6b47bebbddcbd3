// Texts from a printer are data: made safe for a terminal and a page
// (control characters, Unicode format characters and bytes that are not
// UTF-8 written as \xNN) and for JSON (which must be valid UTF-8).
#pragma once

#include <string>

namespace tolv::tool {

bool is_valid_utf8(const std::string& bytes);

// Printable as is; control characters, DEL, format characters (general
// category Cf: bidirectional controls such as U+202E, zero-width
// characters, U+FEFF) and invalid UTF-8 as \xNN of each byte, and a
// backslash doubled.
std::string escape_text(const std::string& bytes);

// A job identifier a person can type back: its text when it is printable
// ASCII without spaces, else '%' and its octets in hexadecimal (the plug-in
// takes that form back).
std::string job_id_text(const std::string& bytes);
// The identifier to hand to JOVCancelJob for one shown by job_id_text.
std::string job_id_for_plugin(const std::string& shown);

// The length of the valid UTF-8 sequence at byte `i`, or 0 for an invalid one.
std::size_t utf8_sequence_length(const std::string& bytes, std::size_t i);

}  // namespace tolv::tool
