#include "printer_poll.h"

#include <chrono>
#include <functional>

#include "fleet/printers_in_flight.h"
#include "printer_page_report.h"
#include "printer_report.h"
#include "printer_session.h"
#include "tool_error.h"

namespace tolv::tool {

using nlohmann::json;

namespace {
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
void read_sections(PrinterPoll& poll, PrinterSession& session, double low_fraction) {
    json& report = poll.report;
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
json read_page(const PrinterPoll& poll, PrinterSession& session, double low_fraction) {
    // A part that failed stays null ("not read"), as in the fleet: reading
    // it again here would fail the whole page.
    json known = json::object();
    for (const char* section : {"state", "markers", "supplies", "inputTrays", "alerts", "devices"}) {
        if (poll.sections.count(section) != 0) known[section] = poll.report[section];
    }
    if (poll.sections.count("system") != 0) known["identity"] = poll.report["system"];
    return read_printer_page(session, known, low_fraction);
}
}  // namespace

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
        read_sections(poll, session, settings.low_fraction);
        if (settings.with_page) poll.page_bytes = json::to_msgpack(read_page(poll, session, settings.low_fraction));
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
