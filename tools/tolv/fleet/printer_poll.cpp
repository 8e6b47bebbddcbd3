#include "printer_poll.h"

#include <chrono>
#include <functional>
#include <utility>

#include "fleet/printers_in_flight.h"
#include "printer_page_report.h"
#include "printer_report.h"
#include "printer_session.h"
#include "tool_error.h"

namespace tolv::tool {

using nlohmann::json;

namespace {
// The parts of a page's status (printer_report.h's read_status) that are a
// section of the poll's report, by the names of each.
constexpr std::pair<const char*, const char*> kStatusPartsOfTheReport[] = {
    {"identity", "system"}, {"state", "state"},   {"markers", "markers"}, {"inputTrays", "inputTrays"},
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
void read_sections(PrinterPoll& poll, json& report, PrinterSession& session, double low_fraction) {
    const auto read = [&poll, &report](const char* section, const std::function<json()>& reader) {
        try {
            report[section] = reader();
            poll.sections[section] = "";
        } catch (const std::exception& failure) {  // ToolError, or no memory for the section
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
    } else {
        read("jobs", [&] { return json(count_jobs(session)); });
    }
    report["model"] = model_of(report["devices"], report["system"]);
}

// What the printer's page shows, with the sections read already: the page
// is answered from it and never reads the printer itself.
json read_page(const PrinterPoll& poll, const json& report, PrinterSession& session, double low_fraction) {
    // A part that failed stays null ("not read"), as in the fleet: reading
    // it again here would fail the whole page.
    json known = json::object();
    for (const char* section : {"state", "markers", "supplies", "inputTrays", "alerts", "devices"}) {
        if (poll.sections.count(section) != 0) known[section] = report[section];
    }
    if (poll.sections.count("system") != 0) known["identity"] = report["system"];
    return read_printer_page(session, known, low_fraction);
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
        json report = json::object();
        read_sections(poll, report, session, settings.low_fraction);
        poll.set_report(report);
        if (settings.with_page) poll.set_page(read_page(poll, report, session, settings.low_fraction));
        poll.refused_bulk = settings.refused_bulk || session.refused_bulk();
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
