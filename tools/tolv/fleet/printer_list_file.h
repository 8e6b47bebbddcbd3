// The printers of a --printers FILE: one address a line (IPv4, IPv6 or
// IPX, as on the command line); blank lines and everything after a "#"
// are ignored.
//
//   # third floor
//   192.0.2.10
//   192.0.2.11    # the one by the lift
//   2001:db8::20
#pragma once

#include <string>
#include <vector>

namespace tolv::tool {

// Throws ToolError when the file cannot be read or a line holds more than
// one word.
std::vector<std::string> read_printer_list(const std::string& path);

}  // namespace tolv::tool
