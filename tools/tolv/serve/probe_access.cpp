/*
 * Decides whether a request may make the server read a printer or cancel a job on it, and with
 * which SNMP options. decide, decide_read and decide_cancel each build the allowed decision first.
 * They return it directly for an address the fleet holds; otherwise they pass it to with_token,
 * which returns it only for the right bearer token. Every wrong token goes through one
 * SecretThrottle keyed by route and client, so the probe, read and cancel routes back off apart.
 * Fleet membership is asked of the poller on each call.
 */
#include "serve/probe_access.h"

#include <algorithm>
#include <cctype>

#include "serve/fleet/printer_address.h"
#include "reading/text_escape.h"
#include "tool_error.h"

namespace tolv::tool {

namespace {
// The token of "Bearer TOKEN" (the scheme in any case); nothing for
// another scheme.
std::optional<std::string> bearer_token(const std::string& authorization) {
    // Only the header's character is lowercased; kScheme is already lowercase, so "Bearer " and
    // "BEARER " both match. The space belongs to kScheme, so a bare "Bearer" gives nothing. For
    // example, "Bearer  abc " gives first = 8 and last = 10, so the token is "abc".
    constexpr std::string_view kScheme = "bearer ";
    if (authorization.size() < kScheme.size() ||
        !std::equal(kScheme.begin(), kScheme.end(), authorization.begin(),
                    [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); })) {
        return std::nullopt;
    }
    const std::size_t first = authorization.find_first_not_of(' ', kScheme.size());
    // "Bearer " followed only by spaces gives an empty token, not nothing. It is then judged as a
    // wrong try.
    if (first == std::string::npos) return std::string();
    return authorization.substr(first, authorization.find_last_not_of(' ') + 1 - first);
}

ProbeDecision refused(int status, const std::string& reason) { return {{status, reason}, {}, {}, {}}; }

std::string seconds(std::chrono::milliseconds wait) {
    // Rounds up, so a 1500 ms wait reads "2 s" and a positive wait never reads "0 s".
    return std::to_string(std::chrono::ceil<std::chrono::seconds>(wait).count()) + " s";
}
}  // namespace

ProbeAccess::ProbeAccess(const FleetPoller& fleet, std::string token) : fleet_(fleet), token_(std::move(token)) {}

bool ProbeAccess::in_fleet(const std::string& address) const {
    return fleet_.names(address) || fleet_.fleet_file()->allows(address);
}

bool ProbeAccess::polled(const std::string& address) const {
    // Takes the poller's snapshot, whose printers may include ones a discovery found, which
    // in_fleet does not count.
    const FleetSnapshot snapshot = fleet_.snapshot();
    return std::any_of(snapshot.printers.begin(), snapshot.printers.end(),
                       [&](const FleetPrinter& printer) { return printer.address == address; });
}

ProbeDecision ProbeAccess::with_token(const std::string& route, const std::string& why,
                                      const std::string& authorization, const std::string& client,
                                      ProbeDecision allowed) {
    // With no token configured, a request beyond the fleet is refused 403 without counting a try.
    if (token_.empty()) return refused(403, why);
    // Another scheme than Bearer carries no token of this server's.
    const std::optional<std::string> token = bearer_token(authorization);
    // A request with no Bearer header is refused without touching the throttle.
    if (!token) return refused(403, why + ", and the request carries no bearer token");
    const SecretThrottle::Verdict verdict =
        throttle_.judge(route + " " + client, same_secret(*token, token_), SecretThrottle::Clock::now());
    if (verdict.right) return allowed;
    // A wrong token within the last wait gives 429; otherwise it gives 403. Both cases carry the
    // new wait for Retry-After.
    ProbeDecision decision =
        refused(verdict.too_soon ? 429 : 403,
                verdict.too_soon ? "another wrong bearer token from this address; wait " + seconds(verdict.wait) +
                                       " before the next try"
                                 : std::string("the bearer token is wrong"));
    decision.retry_after = verdict.wait;
    return decision;
}

ProbeDecision ProbeAccess::decide(const std::string& target, const std::string& auth_name,
                                  const std::string& authorization, const std::string& client) {
    if (target.empty()) return refused(400, "a probe names its printer: /probe?target=ADDRESS");
    std::string address;
    try {
        // A target that cannot be read as an address throws ToolError, which becomes a 400 with
        // its message.
        address = canonical_address(target);
    } catch (const ToolError& error) {
        return refused(400, std::string("target: ") + error.what());
    }
    if (!names_one_host(address)) return refused(400, "target " + address + " is not the address of one printer");
    const std::shared_ptr<const FleetFile> file = fleet_.fleet_file();
    const std::optional<SnmpOptions> options =
        auth_name.empty() ? file->options_for(address) : file->credential_set(auth_name);
    if (!options) return refused(400, "auth: the fleet has no credential set named \"" + escape_text(auth_name) + "\"");
    // Built before the checks, so with_token hands back this same decision when the token is
    // right.
    const ProbeDecision allowed = {{}, {}, address, *options};
    if (!in_fleet(address)) {
        return with_token("probe", "target " + address + " is not a printer of this server's fleet", authorization,
                          client, allowed);
    }
    // A named set that is the one the fleet file gives this address needs no token.
    if (!auth_name.empty() && auth_name != file->set_for(address)) {
        return with_token("probe", "auth: the fleet file reads " + address + " with another credential set",
                          authorization, client, allowed);
    }
    return allowed;  // the fleet's own: the Authorization header is not asked for
}

ProbeDecision ProbeAccess::decide_read(const std::string& address, bool page_token, const std::string& authorization,
                                       const std::string& client) {
    // Both refusals below share the "read" key, so a wrong token counts the same whether the
    // address is in the fleet or not.
    const ProbeDecision allowed = {{}, {}, address, fleet_.fleet_file()->options_for(address)};
    if (!in_fleet(address)) {
        return with_token("read", "reading a printer outside the fleet and its ranges needs the bearer token",
                          authorization, client, allowed);
    }
    if (page_token) return allowed;
    return with_token("read", "reading a printer outside the fleet needs the page token", authorization, client,
                      allowed);
}

ProbeDecision ProbeAccess::decide_cancel(const std::string& address, bool secret_checked,
                                         const std::string& authorization, const std::string& client) {
    const ProbeDecision allowed = {{}, {}, address, fleet_.fleet_file()->options_for(address)};
    // secret_checked alone admits any address, without looking at the fleet or the Authorization
    // header.
    if (secret_checked || in_fleet(address) || polled(address)) return allowed;
    return with_token("cancel",
                      "cancelling on a printer outside the fleet and its ranges needs the bearer token or the cancel "
                      "secret",
                      authorization, client, allowed);
}

}  // namespace tolv::tool
