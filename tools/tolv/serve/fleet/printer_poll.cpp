#include "serve/fleet/printer_poll.h"

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

#include "serve/fleet/printers_in_flight.h"
#include "reading/printer_page_report.h"
#include "reading/printer_report.h"
#include "reading/printer_session.h"
#include "tool_error.h"

namespace tolv::tool {

using nlohmann::json;

namespace {
constexpr std::int32_t kTimedOut = -203;  // no answer within the time-out and its retries

// The parts of a page's status (printer_report.h's read_status) that are a
// section of the poll's report, by the names of each.
constexpr std::pair<const char*, const char*> kStatusPartsOfTheReport[] = {
    {"identity", "system"},   {"state", "state"},   {"markers", "markers"}, {"inputTrays", "inputTrays"},
    {"supplies", "supplies"}, {"alerts", "alerts"}, {"devices", "devices"}};

// The printer's model: the description of its printer device (hrDeviceType
// printer), else its sysDescr.
std::string model_of(const json& devices, const json& system) {
    for (const json& device : devices) {  // none when null
        if (device["type"] == 5 && !device["description"].get<std::string>().empty()) return device["description"];
    }
    return system.is_null() ? "" : system["description"].get<std::string>();
}

// Reads each section of a bound printer; a section that fails is null in
// the report, and why is kept.
// Without `count_jobs` the job count is left to the page's job list.
// Returns how many sections failed for want of an answer.
std::size_t read_sections(PrinterPoll& poll, json& report, PrinterSession& session, double low_fraction,
                          bool count_jobs) {
    std::size_t timed_out = 0;
    const auto read = [&poll, &report, &timed_out](const char* section, const std::function<json()>& reader) {
        try {
            report[section] = reader();
            poll.sections[section] = "";
        } catch (const ToolError& failure) {
            report[section] = nullptr;
            poll.sections[section] = failure.what();
            if (failure.code() == kTimedOut) timed_out += 1;
        } catch (const std::exception& failure) {  // no memory for the section
            report[section] = nullptr;
            poll.sections[section] = failure.what();
        }
    };
    report["reading"] = session.reads_any_model() ? "standard" : "model";
    read("system", [&] { return read_identity(session); });
    read("markers", [&] { return read_markers(session); });
    read("devices", [&] { return read_devices(session); });
    read("state", [&] { return read_printer_state(session); });
    read("supplies", [&] { return read_supplies(session, low_fraction); });
    read("inputTrays", [&] { return read_input_trays(session); });
    read("alerts", [&] { return read_alerts(session); });
    // Jobs are in the supported model's own MIB only.
    if (session.reads_any_model()) {
        report["jobs"] = nullptr;
    } else if (count_jobs) {
        read("jobs", [&] { return json(tool::count_jobs(session)); });
    } else {
        report["jobs"] = nullptr;  // until the page's job list counts them
    }
    report["model"] = model_of(report["devices"], report["system"]);
    return timed_out;
}

// What the printer's page shows, with the sections read already: the page
// is answered from it and never reads the printer itself.
json read_page(const PrinterPoll& poll, const json& report, PrinterSession& session, double low_fraction,
               const json& settled) {
    // A part that failed stays null ("not read"), as in the fleet: reading
    // it again here would fail the whole page.
    json known = json::object();
    for (const auto& [part, section] : kStatusPartsOfTheReport) {
        if (poll.sections.count(section) != 0) known[part] = report[section];
    }
    return read_printer_page(session, known, low_fraction, settled);
}

// The page's job list counts the jobs too (the plug-in reads the same
// table for both), so a poll with the page reads it once. A list that
// failed (a job record the printer would not give) leaves the count to
// the job table's rows alone.
void count_jobs_of_page(PrinterPoll& poll, json& report, const json& page, PrinterSession& session) {
    const json& jobs = page["jobs"];
    if (!jobs.contains("error")) {
        report["jobs"] = jobs["jobs"].size();
        poll.sections["jobs"] = "";
        return;
    }
    try {
        report["jobs"] = count_jobs(session);
        poll.sections["jobs"] = "";
    } catch (const std::exception& failure) {  // ToolError, or no memory
        report["jobs"] = nullptr;
        poll.sections["jobs"] = failure.what();
    }
}

// The printer's uptime in a report, when its system group was read.
std::optional<double> uptime_of(const json& report) {
    if (!report.contains("system") || !report["system"].is_object()) return std::nullopt;
    return report["system"].value("upTimeSeconds", 0.0);
}

// The page's settled parts (options, character sets) of the printer's last
// answer, when this poll may take them: it read them without a failure,
// fewer than kSettledPartsPolls polls ago, the printer has not restarted
// since (its uptime went back), and it is the same device (another one at
// the address, or the one other credentials of a reload reach, may have
// been up longer). Empty when they are to be read.
json settled_parts(const PrinterPoll* before, const json& report) {
    if (before == nullptr || before->settled_age + 1 >= kSettledPartsPolls) return json::object();
    const json report_before = before->report();
    const std::optional<double> uptime = uptime_of(report);
    const std::optional<double> uptime_before = uptime_of(report_before);
    if (!uptime || !uptime_before || *uptime < *uptime_before) return json::object();
    if (report_before.value("reading", "") != report.value("reading", "")) return json::object();
    for (const char* key : {"sysObjectID", "serialNumber", "description", "firmware"}) {
        if (report_before["system"].value(key, json()) != report["system"].value(key, json())) return json::object();
    }
    const json page = before->page();
    json parts = json::object();
    for (const char* part : {"options", "charset"}) {
        if (!page.is_object() || !page.contains(part) || page[part].contains("error")) return json::object();
        parts[part] = page[part];
    }
    // The names the options give follow the printer's identity of now.
    json& options = parts["options"]["options"];
    options["SysName"] = report["system"]["name"];
    options["SysLocation"] = report["system"]["location"];
    return parts;
}
}  // namespace

json PrinterPoll::page() const {
    if (page_bytes.empty()) return nullptr;
    json page = json::from_msgpack(page_bytes);
    if (!page.contains("status")) return page;
    json& status = page["status"];
    if (!status.is_object() || status.contains("error")) return page;
    const json known = report();
    for (const auto& [part, section] : kStatusPartsOfTheReport) {
        if (!status.contains(part) && known.contains(section)) status[part] = known[section];
    }
    return page;
}

void PrinterPoll::set_page(json page) {
    if (page.contains("status") && page["status"].is_object() && !page["status"].contains("error")) {
        json& status = page["status"];
        const json known = report();
        for (const auto& [part, section] : kStatusPartsOfTheReport) {
            if (status.contains(part) && known.contains(section) && status[part] == known[section]) status.erase(part);
        }
    }
    page_bytes = json::to_msgpack(page);
}

PrinterPoll poll_printer(const std::string& address, const SnmpOptions& options, const PollSettings& settings) {
    const PrintersInFlight::Hold one_at_a_time = printers_in_flight().hold(address);
    PrinterPoll poll;
    poll.refused_bulk = settings.refused_bulk;
    const auto started = std::chrono::steady_clock::now();
    try {
        PrinterSession session(options);
        if (settings.refused_bulk) session.read_tables_with_getnext();
        session.bind_fitting(address);
        poll.answered = true;
        session.read_at_once();
        json report = json::object();
        if (read_sections(poll, report, session, settings.low_fraction, !settings.with_page) == poll.sections.size()) {
            // Bound, then silent in every part (it went off meanwhile, or
            // drops what it cannot answer): it did not answer this poll.
            poll.answered = false;
            poll.sections.clear();
            throw ToolError(describe_failure(kTimedOut, address, "read"), kTimedOut);
        }
        if (!settings.with_page) {
            poll.set_report(report);
        } else {
            const json settled = settled_parts(settings.last_answer.get(), report);
            if (settled.empty()) {
                poll.settled_read = std::chrono::system_clock::now();
            } else {
                poll.settled_read = settings.last_answer->settled_read;
                poll.settled_age = settings.last_answer->settled_age + 1;
            }
            poll.set_report(report);  // kept should the page fail (no memory)
            const json page = read_page(poll, report, session, settings.low_fraction, settled);
            if (!session.reads_any_model()) count_jobs_of_page(poll, report, page, session);
            poll.set_report(report);
            poll.set_page(page);
        }
        poll.silent_after_bulk = session.silent_after_bulk();
        poll.refused_bulk = settings.refused_bulk || session.refused_bulk() || poll.silent_after_bulk;
    } catch (const ToolError& error) {
        poll.error = error.what();
        poll.error_code = error.code();
    } catch (const std::exception& error) {  // no memory for a report
        poll.error = error.what();
    }
    poll.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return poll;
}

}  // namespace tolv::tool
