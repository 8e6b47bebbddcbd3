/*
 * Turns the command-line SNMP options into what the communication plug-in takes, and registers
 * those options with CLI11. usm_settings converts SNMPv3 names and pass phrases into fixed-size
 * character fields and refuses any that do not fit. transport_of guesses an address's protocol
 * from its text alone.
 */
#include "reading/snmp_options.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <cstring>
#include <regex>

#include "tool_error.h"

namespace tolv::tool {

namespace {
// Copies the text with its terminator into an array of N chars, so at most N-1 characters fit: a
// field of 32 holds 31, and a 32-character text throws ToolError naming what was too long.
template <std::size_t N>
void copy_text(char (&field)[N], const std::string& text, const char* what) {
    if (text.size() >= N) {
        throw ToolError(std::string(what) + " is longer than " + std::to_string(N - 1) + " characters");
    }
    std::memcpy(field, text.c_str(), text.size() + 1);
}
}  // namespace

std::uint32_t SnmpOptions::timeout_ms() const {
    // Rounds to the nearest millisecond: 0.25 s gives 250, and the -t range of 0.01 to 600 s keeps
    // the result between 10 and 600000.
    return static_cast<std::uint32_t>(std::lround(timeout_seconds * 1000.0));
}

std::int32_t SnmpOptions::jov_version() const { return version == "3" ? 2 : 0; }

JOVUSMSettings SnmpOptions::usm_settings() const {
    JOVUSMSettings settings{};
    // For any version but 3 the settings stay zero-filled, and no SNMPv3 option is checked.
    if (version != "3") return settings;
    if (security_name.empty()) throw ToolError("SNMPv3 needs a user name (-u)");
    copy_text(settings.securityName, security_name, "the user name");
    settings.securityLevel = security_level == "authPriv" ? 2 : security_level == "authNoPriv" ? 1 : 0;
    // A protocol code is 0 when the level does not use it; otherwise SHA and AES give 2, and the
    // other choice, MD5 or DES, gives 1.
    settings.authProtocol = settings.securityLevel == 0 ? 0 : auth_protocol == "SHA" ? 2 : 1;
    settings.privProtocol = settings.securityLevel < 2 ? 0 : priv_protocol == "AES" ? 2 : 1;
    // Both pass phrases are copied whatever the level, so a phrase too long for its field throws
    // even when the level does not use it.
    copy_text(settings.authPassphrase, auth_passphrase, "the authentication pass phrase");
    copy_text(settings.privPassphrase, priv_passphrase, "the privacy pass phrase");
    copy_text(settings.contextName, context, "the context name");
    // Minimum lengths are checked only for the phrases the level uses: authNoPriv needs -A, and
    // authPriv needs both -A and -X.
    if (settings.securityLevel >= 1 && auth_passphrase.size() < 8) {
        throw ToolError("the authentication pass phrase (-A) needs at least 8 characters");
    }
    if (settings.securityLevel == 2 && priv_passphrase.size() < 8) {
        throw ToolError("the privacy pass phrase (-X) needs at least 8 characters");
    }
    return settings;
}

void add_snmp_options(CLI::App& command, SnmpOptions& options, bool with_write_community) {
    command.add_option("-v", options.version,
                       "SNMP version: 1 or 2c (community; 2c reads tables with GetBulk) or 3 (user-based security)")
        ->check(CLI::IsMember({"1", "2c", "3"}));
    command.add_option("-c", options.community, "community for reading (default \"public\")");
    if (with_write_community) {
        command.add_option("--write-community", options.write_community,
                           "community for writing (default \"private\")");
    }
    command.add_option("-t", options.timeout_seconds, "time-out of one try, in seconds")
        ->check(CLI::Range(0.01, 600.0));
    command.add_option("-r", options.retries, "tries after the first")->check(CLI::Range(0, 20));
    command
        .add_option("--max-bindings", options.max_bindings,
                    "SNMPv2c: most bindings one GetBulk asks the printer to answer with (default 64; raise it "
                    "for printers known to take more)")
        ->check(CLI::Range(1, 256));
    command.add_option("-l", options.security_level, "SNMPv3 security level")
        ->check(CLI::IsMember({"noAuthNoPriv", "authNoPriv", "authPriv"}));
    command.add_option("-u", options.security_name, "SNMPv3 user name");
    command.add_option("-a", options.auth_protocol, "SNMPv3 authentication protocol")
        ->check(CLI::IsMember({"MD5", "SHA"}));
    command.add_option("-A", options.auth_passphrase, "SNMPv3 authentication pass phrase");
    command.add_option("-x", options.priv_protocol, "SNMPv3 privacy protocol")->check(CLI::IsMember({"DES", "AES"}));
    command.add_option("-X", options.priv_passphrase, "SNMPv3 privacy pass phrase");
    command.add_option("-n", options.context, "SNMPv3 context name");
    command.add_flag("--json", options.json, "print JSON for scripts");
}

void add_port_option(CLI::App& command, SnmpOptions& options) {
    command.add_option("-p", options.port, "UDP port of the agent (default 161)")->check(CLI::Range(1, 65535));
}

std::int32_t transport_of(const std::string& address) {
    static const std::regex ipx("^[0-9A-Fa-f]{8}:[0-9A-Fa-f]{12}$");
    if (std::regex_match(address, ipx)) return 2;
    return address.find(':') != std::string::npos ? 5 : 1;
}

}  // namespace tolv::tool
