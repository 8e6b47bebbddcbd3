// The SNMP options every command takes, in the style of Net-SNMP's tools.
#pragma once

#include <cstdint>
#include <string>

#include "tolvprobe/jov.h"

namespace CLI {
class App;
}

namespace tolv::tool {

struct SnmpOptions {
    std::string version = "1";         // -v 1|2c|3
    std::string community;             // -c, empty: the plug-in's default "public"
    std::string write_community;       // --write-community, empty: "private"
    double timeout_seconds = 1.0;      // -t
    int retries = 1;                   // -r
    std::string security_level = "noAuthNoPriv";  // -l
    std::string security_name;         // -u
    std::string auth_protocol = "MD5";  // -a MD5|SHA
    std::string auth_passphrase;       // -A
    std::string priv_protocol = "DES";  // -x DES|AES
    std::string priv_passphrase;       // -X
    std::string context;               // -n
    int port = 0;                      // -p of get and walk, 0: the protocol's SNMP port
    bool json = false;                 // --json
    bool any_model = false;            // --any-model: printers of any maker (find, status, serve)
    // SNMPv2c: rows of each column one GetBulk asks for, enough for a
    // printer's usual tables (devices, supplies, trays, alerts) at once.
    int max_repetitions = 16;
    // SNMPv2c: bindings one GetBulk asks the printer to answer with (columns
    // times rows): 64, a limit of many embedded agents, unless the printer
    // is known to take more (--max-bindings, the fleet file's max_bindings).
    int max_bindings = 64;

    std::uint32_t timeout_ms() const;
    // The plug-in's SNMP version code (0 SNMPv1, 2 SNMPv3) and settings;
    // throws ToolError for values the plug-in cannot carry. SNMPv2c binds
    // with the community as SNMPv1 does; it is chosen after the binding
    // (JOVSetTableReading, GetData::set_table_reading).
    std::int32_t jov_version() const;
    bool v2c() const { return version == "2c"; }
    JOVUSMSettings usm_settings() const;
};

// Adds the options to a command.
void add_snmp_options(CLI::App& command, SnmpOptions& options, bool with_write_community = false);

// Adds -p, the agent's port, to a command that talks to any agent (the
// plug-in's commands talk to port 161 only).
void add_port_option(CLI::App& command, SnmpOptions& options);

// The transport code of an address text: 5 for IPv6, 2 for IPX, 1 else.
std::int32_t transport_of(const std::string& address);

}  // namespace tolv::tool
