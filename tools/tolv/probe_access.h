// Who may make GET /probe read which printer. A probe sends the fleet's
// SNMP credentials to its target, so the server must not read any address
// anyone names: without a token it reads the fleet's own printers only; a
// request carrying the bearer token of --probe-token-file (Prometheus
// sends it: `authorization` in its scrape configuration) may read any
// address. A wrong token makes its client address wait before the next
// try (secret_throttle.h).
#pragma once

#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "secret_throttle.h"
#include "serve_access.h"
#include "snmp_options.h"

namespace tolv::tool {

// The fleet's side of a probe: which printers it holds, and with which
// SNMP options each is read. Addresses come in canonical
// (fleet/printer_address.h).
class ProbeFleet {
public:
    virtual ~ProbeFleet() = default;
    // The printer at the address is one of the fleet's.
    virtual bool holds(const std::string& address) const = 0;
    // The options for reading the address with the credential set named
    // `auth_name` ("": the set the fleet gives the address, else its
    // default set); nothing when the fleet has no set of that name.
    virtual std::optional<SnmpOptions> credentials_for(const std::string& address,
                                                       const std::string& auth_name) const = 0;
};

// The fleet of the command line: the printers named there and in
// --printers FILE (not those a discovery finds: anyone on the network can
// answer a discovery), all read with the command line's options. It has
// no named credential sets.
class NamedPrinters : public ProbeFleet {
public:
    // Throws ToolError for a named address that is not one.
    NamedPrinters(const std::vector<std::string>& named, const SnmpOptions& options);
    bool holds(const std::string& address) const override;
    std::optional<SnmpOptions> credentials_for(const std::string& address,
                                               const std::string& auth_name) const override;

private:
    std::set<std::string> addresses_;
    SnmpOptions options_;
};

// What becomes of a probe: refused (with how long its client must wait,
// for a wrong token), or the printer to read and how.
struct ProbeDecision {
    Refusal refusal;
    std::chrono::milliseconds retry_after{0};
    std::string address;  // canonical
    SnmpOptions options;
};

class ProbeAccess {
public:
    // `token` empty: no request may read beyond the fleet.
    ProbeAccess(const ProbeFleet& fleet, std::string token);

    // `target` and `auth_name` as the query gives them ("" when absent),
    // `authorization` the Authorization header ("" when none), `client`
    // the client's address. 400 for a target that is not one printer's
    // address or an unknown credential set, 429 while the client waits
    // after a wrong token, 403 for a wrong token or an address beyond the
    // fleet without one.
    ProbeDecision decide(const std::string& target, const std::string& auth_name, const std::string& authorization,
                         const std::string& client);

private:
    const ProbeFleet& fleet_;
    const std::string token_;
    SecretThrottle throttle_;
};

}  // namespace tolv::tool
