// The fleet file of tolv serve (--fleet FILE, YAML): named credential sets
// and the printers that use them.
//
//   credentials:
//     office:   {version: 2c, community: public, default: true}
//     secure:   {version: 3, user: monitor, level: authPriv, auth_protocol: SHA,
//                auth_passphrase: "...", priv_protocol: AES, priv_passphrase: "...", context: ""}
//   printers:
//     - address: 192.0.2.10        # polled every cycle
//       credentials: secure
//     - range: 192.0.2.0/24        # not swept: printers a discovery finds there use this set,
//       credentials: office        # and a printer in it may be read on request
//
// A printer's credentials: its own entry's set, else the set of the
// narrowest range that holds it, else the default set, else the command
// line's SNMP options. A set overrides the version and credentials of the
// command line; its time-out, retries and the rest stay the command line's.
// Every mistake is refused with the file's name and line. The file's
// communities and pass phrases are secrets: they leave this class only in
// the SnmpOptions it hands out, never in a message.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "serve/fleet/address_range.h"
#include "reading/snmp_options.h"

namespace tolv::tool {

class FleetFile {
public:
    // No file: every printer is read with the command line's options, and
    // no address is open to reading on request.
    explicit FleetFile(SnmpOptions command_line = {});

    // Reads and checks the file; throws ToolError ("PATH:LINE: ...") for a
    // mistake, for a file that holds nothing, and when another user than the server's (or root) owns it or
    // its group or others have any access to it (private_file.h): it holds
    // secrets, and says where they go. A mistake in a credential set never
    // quotes what is written there. The file takes no YAML aliases, and
    // bounds its size and nodes, so that reading it again on SIGHUP is quick.
    static FleetFile load(const std::string& path, const SnmpOptions& command_line);
    // The same for a text already read (`name` stands for the file in
    // messages), without the checks of the file's owner and mode.
    static FleetFile parse(const std::string& text, const std::string& name, const SnmpOptions& command_line);

    // The printers the file names by address, polled every cycle
    // (canonical texts, printer_address.h), in the file's order.
    const std::vector<std::string>& addresses() const { return addresses_; }
    // The options to poll a printer of the fleet with (see above).
    SnmpOptions options_for(const std::string& address) const;
    // The name of the set options_for(address) reads with: its own
    // entry's, its narrowest range's, or the default; "" for the command
    // line's options.
    std::string set_for(const std::string& address) const;
    // For a reading on request without the bearer token
    // (/probe?target=ADDRESS&auth=NAME): none when the file neither names
    // the address nor holds it in a range, or when `auth_name` names
    // another set than the one the file gives the address; else those
    // options_for(address) gives. A page token never sends a set to an
    // address the file does not give it.
    std::optional<SnmpOptions> credentials_for(const std::string& address, const std::string& auth_name = "") const;
    // The options of the set named `name`, for any address; none when the
    // file has no set of that name.
    std::optional<SnmpOptions> credential_set(const std::string& name) const;
    // The file names the address or holds it in a range.
    bool allows(const std::string& address) const;
    // The file holds a range (printers that may be read on request).
    bool has_ranges() const { return !ranges_.empty(); }
    // A community or pass phrase is in the file.
    bool holds_secret() const { return holds_secret_; }

private:
    struct Range {
        AddressRange range;
        std::string credentials;  // "" for the default
    };
    SnmpOptions with_set(const std::string& name) const;  // "" for the default

    SnmpOptions command_line_;
    std::map<std::string, SnmpOptions> sets_;  // with the command line's options under them
    std::string default_set_;
    std::vector<std::string> addresses_;
    std::map<std::string, std::string> printer_credentials_;  // address -> set name, "" for the default
    std::vector<Range> ranges_;
    bool holds_secret_ = false;
};

}  // namespace tolv::tool
