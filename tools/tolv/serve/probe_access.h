// Who may make GET /probe read which printer, and with what. A probe sends
// the fleet's SNMP credentials to its target, so the server must not read
// any address anyone names: without a token it reads the fleet's own
// printers only - those the administrator names (the command line,
// --printers FILE, the addresses of --fleet FILE) and the ranges of the
// fleet file, not a printer a discovery found outside them, as anyone on
// the network can answer a discovery. A request carrying the bearer token
// of --probe-token-file (Prometheus sends it: `authorization` in its
// scrape configuration) may read any address. A wrong token makes its
// client address wait before the next try (secret_throttle.h). A printer
// is read with the credentials the fleet file gives it, or those of the
// set `auth` names (fleet/fleet_file.h); the fleet as it stands, as the
// files are read again on SIGHUP.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "serve/fleet/fleet_poller.h"
#include "serve/secret_throttle.h"
#include "serve/serve_access.h"
#include "reading/snmp_options.h"

namespace tolv::tool {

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
    ProbeAccess(const FleetPoller& fleet, std::string token);

    // `target` and `auth_name` as the query gives them ("" when absent),
    // `authorization` the Authorization header ("" when none), `client`
    // the client's address. 400 for a target that is not one printer's
    // address or an unknown credential set, 429 while the client waits
    // after a wrong token, 403 for a wrong token or an address beyond the
    // fleet without one.
    // A probe reads supplies as the fleet does.
    double low_fraction() const { return fleet_.low_fraction(); }
    ProbeDecision decide(const std::string& target, const std::string& auth_name, const std::string& authorization,
                         const std::string& client);

private:
    const FleetPoller& fleet_;
    const std::string token_;
    SecretThrottle throttle_;
};

}  // namespace tolv::tool
