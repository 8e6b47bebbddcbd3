#include "serve/fleet/state_changes.h"

namespace tolv::tool {

namespace {
// The same failure: a printer's messages name the same cause in the same
// words each time, with the result code where there is one.
bool same_failure(const PrinterPoll& a, const PrinterPoll& b) {
    return a.error_code == b.error_code && (a.error_code != 0 || a.error == b.error);
}
}  // namespace

std::vector<std::string> state_changes(const std::string& address, const PrinterPoll* last,
                                       const PrinterPoll* last_answer, const PrinterPoll& now) {
    const std::string printer = "Printer " + address + ": ";
    std::vector<std::string> lines;
    if (!now.answered) {
        if (last == nullptr || last->answered || !same_failure(*last, now)) {
            lines.push_back(printer + "does not answer (" + now.error + ")");
        }
        return lines;
    }
    if (last != nullptr && !last->answered) {
        lines.push_back(printer + (last_answer != nullptr ? "answers again" : "answers for the first time"));
    }
    for (const auto& [section, why] : now.sections) {
        std::string was;  // why it failed in the last answer, "" when it was read
        if (last_answer != nullptr) {
            if (const auto before = last_answer->sections.find(section); before != last_answer->sections.end()) {
                was = before->second;
            }
        }
        const std::string part = printer + "part \"" + section + "\" ";
        if (!why.empty() && why != was) lines.push_back(part + "cannot be read (" + why + ")");
        if (why.empty() && !was.empty()) lines.push_back(part + "is read again");
    }
    return lines;
}

}  // namespace tolv::tool
