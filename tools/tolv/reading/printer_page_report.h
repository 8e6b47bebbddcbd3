// Everything a printer's page shows, read in one go. The fleet reads it
// with each poll, so that the page's API answers from memory and a request
// to the server never makes it talk to a printer of the fleet.
//
//   {"status", "jobs", "options", "charset"}: each in the shape of
//   tolv status|jobs|options|charset --json (jobs of every kind), or
//   {"error": {"code", "message"}} where that read failed.
#pragma once

#include <nlohmann/json.hpp>

#include "reading/printer_session.h"
#include "reading/supply_reading.h"

namespace tolv::tool {

// `known_status` holds the parts of the status read already (see
// read_status); `known_parts` the page's parts known already ("options",
// "charset"), taken as they are. Never throws for the printer's failures.
nlohmann::json read_printer_page(PrinterSession& session, const nlohmann::json& known_status,
                                 double low_fraction = kDefaultLowFraction,
                                 const nlohmann::json& known_parts = nlohmann::json::object());

}  // namespace tolv::tool
