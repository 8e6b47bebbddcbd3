/*
 * Reads a printer list file line by line into canonical addresses. It cuts each line at its first
 * "#" and passes the one word left, if any, to printer_address, which both checks and
 * canonicalises it. Line numbers start at 1.
 */
#include "serve/fleet/printer_list_file.h"

#include <fstream>
#include <sstream>

#include "serve/fleet/printer_address.h"
#include "tool_error.h"

namespace tolv::tool {

std::vector<std::string> read_printer_list(const std::string& path) {
    std::ifstream file(path);
    if (!file) throw ToolError("cannot read the printer list " + path);
    std::vector<std::string> addresses;
    std::string line;
    for (int number = 1; std::getline(file, line); ++number) {
        std::istringstream words(line.substr(0, line.find('#')));
        std::string address, extra;
        if (!(words >> address)) continue;
        if (words >> extra) {
            throw ToolError(path + ":" + std::to_string(number) + ": one address a line (\"" + address + " " +
                            extra + "\"); a comment begins with #");
        }
        try {
            addresses.push_back(printer_address(address));
        } catch (const ToolError& bad) {
            throw ToolError(path + ":" + std::to_string(number) + ": " + bad.what());
        }
    }
    // getline stops both at end of file and on a read error, and only bad() tells the two apart.
    if (file.bad()) throw ToolError("cannot read the printer list " + path);
    return addresses;
}

}  // namespace tolv::tool
