// Who may make tolv serve read which printer now, and with what. A reading
// on request sends the fleet's SNMP credentials to its target, so the
// server must not read any address anyone names. The fleet's own printers
// are those the administrator names (the command line, --printers FILE,
// the addresses of --fleet FILE) and the ranges of the fleet file, not a
// printer a discovery found outside them, as anyone on the network can
// answer a discovery. There a printer is read with the set the fleet file
// gives it; anything more - another address, another set (`auth`) -
// takes the bearer token of --probe-token-file (Prometheus sends it:
// `authorization` in its scrape configuration). The page's token, which
// GET / hands to anyone, never widens what the server sends where.
//
// The Authorization header counts only where a route asks for it: a
// header another scheme than Bearer, or a wrong token sent where none is
// needed, changes nothing. A wrong token makes that route answer that
// client 429 until its wait is over (secret_throttle.h); the right token
// is taken at once, and other routes and clients are not slowed. The fleet
// as it stands, as the files are read again on SIGHUP.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "serve/fleet/fleet_poller.h"
#include "serve/secret_throttle.h"
#include "serve/serve_access.h"
#include "reading/snmp_options.h"

namespace tolv::tool {

// What becomes of a reading on request: refused (with how long its client
// must wait, after a wrong token), or the printer to read and how.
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

    // GET /probe. `target` and `auth_name` as the query gives them ("" when
    // absent), `authorization` the Authorization header ("" when none),
    // `client` the client's address. 400 for a target that is not one
    // printer's address or an unknown credential set, 403 for an address
    // beyond the fleet or another set without the right token, 429 for a
    // wrong token that came within the wait of the last wrong one.
    ProbeDecision decide(const std::string& target, const std::string& auth_name, const std::string& authorization,
                         const std::string& client);

    // A read of a printer the fleet's poll does not answer for
    // (GET /api/printers/ADDRESS/...; `address` canonical): within the
    // fleet with the page's token or the bearer token, beyond it with the
    // bearer token only.
    ProbeDecision decide_read(const std::string& address, bool page_token, const std::string& authorization,
                              const std::string& client);

    // A cancel (its page token and cancel secret already checked): a
    // printer the fleet polls (found by a discovery too) or holds as above, or any address with the
    // bearer token or the administrator's cancel secret (`secret_checked`).
    ProbeDecision decide_cancel(const std::string& address, bool secret_checked,
                                const std::string& authorization, const std::string& client);

    // A probe reads supplies as the fleet does.
    double low_fraction() const { return fleet_.low_fraction(); }

private:
    // The fleet names the address or holds it in a range of its file.
    bool in_fleet(const std::string& address) const;
    // The fleet's poller reads the printer (named or found).
    bool polled(const std::string& address) const;
    // `allowed` when the request carries the right bearer token, else a
    // refusal that says `why` (the wait after a wrong token counted for
    // `route` and `client`).
    ProbeDecision with_token(const std::string& route, const std::string& why, const std::string& authorization,
                             const std::string& client, ProbeDecision allowed);

    const FleetPoller& fleet_;
    const std::string token_;
    SecretThrottle throttle_;
};

}  // namespace tolv::tool
