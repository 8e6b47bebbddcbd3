// The printers of a --printers FILE: one address a line (IPv4 in
// dotted-quad form or IPv6, as on the command line), each read into its
// canonical text (printer_address.h); blank lines and everything after a
// "#" are ignored.
//
//   # third floor
//   192.0.2.10
//   192.0.2.11    # the one by the lift
//   2001:db8::20
#pragma once

#include <string>
#include <vector>

namespace tolv::tool {

// Throws ToolError when the file cannot be read, or a line holds more
// than one word or a word that is not an address ("FILE:LINE: ...").
std::vector<std::string> read_printer_list(const std::string& path);

}  // namespace tolv::tool
