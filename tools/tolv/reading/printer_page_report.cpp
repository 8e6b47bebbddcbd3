/*
 * Gathers the four parts of a printer's page into one object. Each part is either taken from what
 * the caller already knows or read through the session, so one part's failure leaves the others
 * intact.
 */
#include "reading/printer_page_report.h"

#include <functional>

#include "reading/printer_report.h"
#include "tool_error.h"

namespace tolv::tool {

using nlohmann::json;

json read_printer_page(PrinterSession& session, const json& known_status, double low_fraction,
                       const json& known_parts) {
    json page = json::object();
    // A part that fails is answered as the command would have failed.
    const auto keep = [&](const char* part, const std::function<json()>& read) {
        try {
            // A part given in known_parts costs no request; options reuses the identity held in
            // known_status, and jobs asks for kind 0.
            page[part] = known_parts.contains(part) ? known_parts[part] : read();
        } catch (const ToolError& error) {
            page[part] = {{"error", {{"code", error.code()}, {"message", error.what()}}}};
        }
    };
    keep("status", [&] { return read_status(session, low_fraction, known_status); });
    keep("jobs", [&] { return read_jobs(session, 0); });
    keep("options", [&] { return read_options(session, known_status.value("identity", json())); });
    keep("charset", [&] { return read_charsets(session); });
    return page;
}

}  // namespace tolv::tool
