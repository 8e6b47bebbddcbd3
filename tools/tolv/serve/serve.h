// tolv serve: a small HTTP server with a status page of the printers.
#pragma once

#include <string>

#include "serve/fleet/fleet_poller.h"
#include "reading/printer_report.h"
#include "serve/serve_access.h"
#include "reading/snmp_options.h"

namespace tolv::tool {

// The PEM files of --tls-cert and --tls-key; both empty for plain HTTP.
struct TlsFiles {
    std::string certificate;
    std::string key;
};

// Polls the fleet and serves until the process is stopped; throws
// ToolError when it cannot listen.
void run_server(const std::string& listen, const SnmpOptions& options, const FleetSettings& fleet,
                const ServeAccess& access, const TlsFiles& tls);

}  // namespace tolv::tool
