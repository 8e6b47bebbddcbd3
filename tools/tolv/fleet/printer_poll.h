// One poll of one printer for the fleet: what the fleet page and the
// metrics show of it, read in a plug-in context of its own.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "snmp_options.h"

namespace tolv::tool {

struct PrinterPoll {
    bool answered = false;
    std::string error;     // why the printer was not read, when it was not
    std::int32_t error_code = 0;  // the result code of that failure
    double seconds = 0;    // how long the poll took
    // When answered:
    //   {"reading": "model"|"standard", "name", "location", "description", "model",
    //    "state": {"status", "statusText", "errors": [...]},
    //    "supplies": [...], "inputTrays": [...], "alerts": [...],
    //    "jobs": number, or null where the printer's jobs are not read (another maker)}
    nlohmann::json report;
    // When answered: what the printer's page shows (printer_page_report.h).
    nlohmann::json page;
};

// Reads the printer with the reading that fits it (the supported model's,
// or the standard MIBs' for another maker); never throws for the
// printer's failures, which land in `error`.
PrinterPoll poll_printer(const std::string& address, const SnmpOptions& options);

}  // namespace tolv::tool
