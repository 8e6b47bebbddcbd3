// What the commands and the status page show of a printer, read through
// the plug-in API into one JSON schema: `tolv ... --json` prints it, the
// text output and the page are drawn from it, and /api/... serves it.
//
//   options  {"printer", "options": {key: value...}, "inputTrays": [...]}
//   status   {"printer", "identity": {"name", "description", "location", "contact", "model",
//             "serialNumber", "firmware", "sysObjectID", "upTimeSeconds"},
//             "state": {"status", "statusText", "errors": [...]},
//             "markers": [{"marker", "unit", "unitText", "lifeCount", "powerOnCount"}],
//             "inputTrays", "outputTrays", "toners",
//             "supplies": [{"description", "type", "typeText", "colour", "state", "receptacle",
//                           "percent" (what is left), "fullPercent" (a receptacle), ...}],
//             "alerts": [{"severityText", "trainingText", "groupText", "codeText", "description", ...}],
//             "storage", "devices"}
//   jobs     {"printer", "kind", "jobs": [{"jobId", "name", "state", "type", "value",
//             "counts", "texts", "times"}]}
//   charset  {"printer", "console", "vendor"}
//   find     {"destination", "devices": [{"address", "model", "sysObjectID"}]}
// Texts from the printer are decoded from the character set it declares
// (printer_text.h): as text, valid UTF-8, in the JSON; escaped in a session
// that writes for a terminal (PrinterSession::set_text_form).
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "reading/printer_session.h"
#include "reading/supply_reading.h"

namespace tolv::tool {

// `identity` (read_identity's), when given, names the printer whole in
// place of the option strings; null reads it.
nlohmann::json read_options(PrinterSession& session, const nlohmann::json& identity = nullptr);
// `low_fraction`: at or below it a supply reads as low (see supply_reading.h).
// The parts a fleet poll has read already ("identity", "state",
// "markers", "inputTrays", "supplies", "alerts", "devices") may be given in
// `known`, and are not read again.
nlohmann::json read_status(PrinterSession& session, double low_fraction = kDefaultLowFraction,
                           const nlohmann::json& known = nlohmann::json::object());
// The parts of the status.
nlohmann::json read_printer_state(PrinterSession& session);
nlohmann::json read_input_trays(PrinterSession& session);
nlohmann::json read_supplies(PrinterSession& session, double low_fraction = kDefaultLowFraction);
nlohmann::json read_alerts(PrinterSession& session);
nlohmann::json read_devices(PrinterSession& session);
nlohmann::json read_output_trays(PrinterSession& session);
nlohmann::json read_toners(PrinterSession& session);
nlohmann::json read_storage(PrinterSession& session);
nlohmann::json read_identity(PrinterSession& session);
nlohmann::json read_markers(PrinterSession& session);
// The number of jobs of every kind in the printer's job table.
std::int32_t count_jobs(PrinterSession& session);
nlohmann::json read_jobs(PrinterSession& session, int kind);
nlohmann::json read_charsets(PrinterSession& session);
nlohmann::json cancel_job(PrinterSession& session, const std::string& job_id);

struct FindRequest {
    bool ipv6 = false;
    std::string destination;  // empty: 255.255.255.255 or ff02::1
    std::vector<std::string> filters;
    TextForm form = TextForm::kText;  // how the report writes the printers' texts
    // Any maker's printers found are each read again for their description
    // (the model a discovery of any model gives) whole, in their character
    // set: a few exchanges more a printer.
    bool whole_models = false;
};
nlohmann::json find_printers(const SnmpOptions& options, const FindRequest& request);

// The named bits of hrPrinterDetectedErrorState ("low paper", ...).
std::vector<std::string> error_names(const unsigned char (&octets)[4]);

}  // namespace tolv::tool
