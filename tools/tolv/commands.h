// The commands of tolv: their options, and running the one chosen.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <string>
#include <vector>

#include "serve/fleet/fleet_poller.h"
#include "reading/printer_report.h"
#include "serve/serve.h"
#include "serve/serve_access.h"
#include "reading/snmp_options.h"

namespace tolv::tool {

class Commands {
public:
    explicit Commands(CLI::App& app);
    // Runs the command parsed; prints its report or one line of failure.
    int run();

private:
    CLI::App* printer_command(CLI::App& app, const char* name, const char* description,
                         std::function<nlohmann::json(PrinterSession&)> read,
                         void (*print)(std::ostream&, const nlohmann::json&), bool write = false);

    SnmpOptions options_;
    std::string address_;
    std::vector<std::string> oids_;
    std::string walk_root_;
    std::string record_file_;
    std::string job_id_;
    std::string kind_ = "all";
    int low_percent_ = 10;  // tolv status --low, tolv serve --low
    FindRequest find_;
    FleetSettings fleet_;
    int interval_seconds_ = 60;
    bool no_discovery_ = false;
    std::string listen_ = "127.0.0.1:8631";
    ServeAccess access_;
    std::string cancel_secret_file_;
    std::string probe_token_file_;
    TlsFiles tls_files_;
    std::function<int()> chosen_;
};

}  // namespace tolv::tool
