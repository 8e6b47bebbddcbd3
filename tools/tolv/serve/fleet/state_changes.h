// What the log says of a printer's new poll: only the changes of its state
// (it answers again, it falls silent, it fails otherwise, a part of its poll
// fails or is read again), once when they happen, so that a printer that
// stays silent or keeps refusing a table does not write a line a cycle.
//
//   Printer 192.0.2.10: does not answer (no answer from 192.0.2.10 ...)
//   Printer 192.0.2.10: answers again
//   Printer 192.0.2.10: part "alerts" cannot be read (genErr ...)
//   Printer 192.0.2.10: part "alerts" is read again
#pragma once

#include <string>
#include <vector>

#include "serve/fleet/printer_poll.h"

namespace tolv::tool {

// `last` is the printer's previous poll and `last_answer` the last one it
// answered (null when there is none). A first poll that reads everything
// says nothing.
std::vector<std::string> state_changes(const std::string& address, const PrinterPoll* last,
                                       const PrinterPoll* last_answer, const PrinterPoll& now);

}  // namespace tolv::tool
