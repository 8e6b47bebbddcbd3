#include "printer_poll.h"

#include <chrono>

#include "printer_page_report.h"
#include "printer_report.h"
#include "printer_session.h"
#include "raw_values.h"
#include "tool_error.h"

namespace tolv::tool {

using nlohmann::json;

namespace {
// The printer's model: the description of its printer device (hrDeviceType
// printer), else its sysDescr.
std::string model_of(const json& devices, const std::string& description) {
    for (const json& device : devices) {
        if (device["type"] == 5 && !device["description"].get<std::string>().empty()) return device["description"];
    }
    return description;
}

json read_poll_report(const std::string& address, const SnmpOptions& options, json* page) {
    PrinterSession session(options);
    session.bind_fitting(address);
    const SystemGroup system = read_system_group(address, options);
    const json devices = read_devices(session);
    json report = {{"reading", session.reads_any_model() ? "standard" : "model"},
                   {"name", system.name},
                   {"location", system.location},
                   {"description", system.description},
                   {"model", model_of(devices, system.description)},
                   {"state", read_printer_state(session)},
                   {"supplies", read_supplies(session)},
                   {"inputTrays", read_input_trays(session)},
                   {"alerts", read_alerts(session)}};
    // Jobs are in the supported model's own MIB only.
    report["jobs"] = session.reads_any_model() ? json(nullptr) : json(count_jobs(session));
    *page = read_printer_page(session, {{"state", report["state"]},
                                        {"supplies", report["supplies"]},
                                        {"inputTrays", report["inputTrays"]},
                                        {"alerts", report["alerts"]},
                                        {"devices", devices}});
    return report;
}
}  // namespace

PrinterPoll poll_printer(const std::string& address, const SnmpOptions& options) {
    PrinterPoll poll;
    const auto started = std::chrono::steady_clock::now();
    try {
        poll.report = read_poll_report(address, options, &poll.page);
        poll.answered = true;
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
