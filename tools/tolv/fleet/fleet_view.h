// What the fleet page shows: one row per printer, those that need
// attention first, and how far the running poll has come.
//
//   {"interval", "cycle": {"number", "total", "polled", "answered", "running", "lastSeconds"},
//    "discoveryError", "printers": [row...]}
//   row: {"address", "named", "attention": "unreachable"|"critical"|"warning"|"waiting"|"ok",
//         "answered", "error", "lastAnswerSeconds" (null: never), "pollSeconds",
//         "name", "model", "location", "reading", "statusText", "errors": [...],
//         "lowestToner": {"description", "percent"} | null, "lowTrays": [{"name", "words"}],
//         "alerts": {"critical", "warning", "other"}, "jobs",
//         "failedSections": {section: why}}
// A silent printer keeps what it said when it last answered. What comes of
// a section the printer's last answer failed to give (printer_poll.h) is
// null, and the row is at least a warning.
#pragma once

#include <nlohmann/json.hpp>

#include "fleet/fleet_poller.h"

namespace tolv::tool {

// A level at or below this percentage is low.
constexpr int kLowPercent = 10;

nlohmann::json fleet_view(const FleetSnapshot& snapshot);

// The supplies that mark paper (toner, ink and their cartridges).
bool is_marking_supply(int type);

}  // namespace tolv::tool
