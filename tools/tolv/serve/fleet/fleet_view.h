// What the fleet page shows: one row per printer, those that need
// attention first and then by name, and how far the running poll has come.
//
//   {"interval", "cycle": {"number", "total", "polled", "answered", "running", "lastSeconds"},
//    "discoveryError", "printers": [row...]}
//   row: {"address", "named", "attention": "unreachable"|"critical"|"warning"|"waiting"|"ok",
//         "answered", "error", "lastAnswerSeconds" (null: never), "pollSeconds",
//         "name", "model", "location", "reading", "statusText", "errors": [...],
//         "lowestToner": {"description", "percent", "state"} | null, "lowTrays": [{"name", "words"}],
//         "alerts": {"critical", "warning", "other"}, "mostSevereAlert", "jobs",
//         "serialNumber", "firmware", "upTimeSeconds", "counterResets",
//         "failedSections": {section: why}}
// A supply or tray without a name goes by its description (a supply also
// by its colour), else by its index ("tray 2").
// A silent printer keeps what it said when it last answered. What comes of
// a section the printer's last answer failed to give (printer_poll.h) is
// null, and the row is at least a warning.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "serve/fleet/fleet_poller.h"
#include "reading/supply_reading.h"

namespace tolv::tool {

// A tray at or below `low_fraction` of its capacity is low; the supplies
// come with their states read at the fraction of the poll.
nlohmann::json fleet_view(const FleetSnapshot& snapshot, double low_fraction = kDefaultLowFraction);

// The entity tag of a view (quoted, for ETag and If-None-Match): the same
// for a fleet where nothing changed but the ages of the answers.
std::string fleet_etag(const nlohmann::json& view);

// The supplies that mark paper (toner, ink and their cartridges).
bool is_marking_supply(int type);

}  // namespace tolv::tool
