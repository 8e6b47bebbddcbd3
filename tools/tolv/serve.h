// tolv serve: a small HTTP server with a status page of the printers.
#pragma once

#include <string>

#include "printer_report.h"
#include "serve_access.h"
#include "snmp_options.h"

namespace tolv::tool {

// Serves until the process is stopped; throws ToolError when it cannot listen.
void run_server(const std::string& listen, const SnmpOptions& options, const FindRequest& find,
                const ServeAccess& access);

}  // namespace tolv::tool
