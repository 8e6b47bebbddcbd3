// One poll of one printer for the fleet: what the fleet page and the
// metrics show of it, read in a plug-in context of its own. A printer that
// answers its binding has answered; each section of its report is read on
// its own, so that a table the printer refuses costs that section only.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "reading/snmp_options.h"
#include "reading/supply_reading.h"

namespace tolv::tool {

struct PrinterPoll {
    bool answered = false;
    std::string error;            // why the printer was not read, when it did not answer
    std::int32_t error_code = 0;  // the result code of that failure
    double seconds = 0;           // how long the poll took
    // When answered: each section read, with why it failed ("" when it was
    // read). "jobs" only where jobs are read (the supported model).
    std::map<std::string, std::string> sections;
    // When answered, what the fleet shows of it (report()), a section that
    // failed being null:
    //   {"reading": "model"|"standard", "model" ("" when neither section below gives it),
    //    "system": {"name", "location", "description", "contact", "model", "serialNumber",
    //               "firmware", "sysObjectID", "upTimeSeconds"},
    //    "markers": [{"marker", "unit", "unitText", "lifeCount", "powerOnCount"}], "devices": [...],
    //    "state": {"status", "statusText", "errors": [...]},
    //    "supplies": [...], "inputTrays": [...], "alerts": [...],
    //    "jobs": number, or null where the printer's jobs are not read (another maker),
    //    "counterResets": [...] page counters that went back since the printer's last answer}
    // Held as MessagePack: a fleet keeps one a printer, and the parsed form
    // (a tree of maps and strings) takes several times the bytes. Readers
    // parse it when they need it: a scrape, a fleet view, the next poll.
    std::vector<std::uint8_t> report_bytes;
    nlohmann::json report() const {
        return report_bytes.empty() ? nlohmann::json::object() : nlohmann::json::from_msgpack(report_bytes);
    }
    void set_report(const nlohmann::json& report) { report_bytes = nlohmann::json::to_msgpack(report); }
    // When answered and asked for: what the printer's page shows
    // (printer_page_report.h), as MessagePack too. The parts of the page's
    // status that repeat the report's sections are kept once, in the
    // report; page() puts them back.
    std::vector<std::uint8_t> page_bytes;
    // The page; null when it was not read.
    nlohmann::json page() const;
    void set_page(nlohmann::json page);
    // The page's options and character sets describe what is installed and
    // how it is set up, so a poll takes them from the printer's last answer
    // and reads them again every kSettledPartsPolls polls, after a restart,
    // for another device, and when that answer lacks them. When they were
    // read, and how many polls ago (0: in this one).
    std::chrono::system_clock::time_point settled_read{};
    int settled_age = 0;
    // The times the printer's uptime wrapped since its agent started, as
    // the fleet counted them from answer to answer (uptime_wraps.h).
    int uptime_wraps = 0;
    // SNMPv2c: the printer refused GetBulk in this poll (its tables were read
    // on with GetNext), or was read with GetNext because it had before.
    bool refused_bulk = false;
    // SNMPv2c: the printer answered its binding, then not the GetBulk
    // requests of the reading at once (agents that stop answering when they
    // must cut an answer); read with GetNext from then on.
    bool silent_after_bulk = false;

    // The section was read in this poll.
    bool has(const std::string& section) const {
        const auto at = sections.find(section);
        return at != sections.end() && at->second.empty();
    }
};

// Reads the printer with the reading that fits it (the supported model's,
// or the standard MIBs' for another maker); never throws for the
// printer's failures, which land in `error` or `sections`. Without
// `with_page`, the page is not read (a probe shows the report only). A
// supply at or below `low_fraction` reads as low. With SNMPv2c the tables
// are read with GetBulk, unless `refused_bulk` says the printer refused it
// in an earlier poll.
// The page's options and character sets come from `last_answer` (the
// printer's last poll that it answered, if any) while they are recent.
struct PollSettings {
    bool with_page = true;
    double low_fraction = kDefaultLowFraction;
    bool refused_bulk = false;
    std::shared_ptr<const PrinterPoll> last_answer;
};
constexpr int kSettledPartsPolls = 60;
PrinterPoll poll_printer(const std::string& address, const SnmpOptions& options, const PollSettings& settings = {});

}  // namespace tolv::tool
