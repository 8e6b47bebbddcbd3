// tolv: the project's own host of the printer plug-in. It loads
// libtolvprobe.so (and libtolvcomm.so for raw reads) like any host and
// shows what a printer says.
//
//   tolv find [-6] [--dest ADDRESS] [--filter PREFIX...]
//   tolv options|status|charset ADDRESS
//   tolv jobs ADDRESS [--kind all|normal|special]
//   tolv cancel ADDRESS JOBID [--write-community COMMUNITY]
//   tolv get ADDRESS OID...    tolv walk ADDRESS [OID] [--record FILE]
//   tolv serve [--listen 127.0.0.1:8631]
// with the SNMP options of snmp_options.h and --json on every command.
#include <CLI/CLI.hpp>
#include <iostream>

#include "commands.h"
#include "tool_error.h"

int main(int argc, char** argv) {
    using namespace tolv::tool;
    CLI::App app{"tolv: finds Ventra QT58 printers and shows their options, status and jobs over SNMP"};
    app.require_subcommand(1);
    app.failure_message([](const CLI::App*, const CLI::Error& e) { return std::string("tolv: ") + e.what() + "\n"; });
    Commands commands(app);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e);
    }
    return commands.run();
}
