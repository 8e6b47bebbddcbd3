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
    constexpr std::string_view kScheme = "bearer ";
    if (authorization.size() < kScheme.size() ||
        !std::equal(kScheme.begin(), kScheme.end(), authorization.begin(),
                    [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); })) {
        return std::nullopt;
    }
    const std::size_t first = authorization.find_first_not_of(' ', kScheme.size());
    if (first == std::string::npos) return std::string();
    return authorization.substr(first, authorization.find_last_not_of(' ') + 1 - first);
}

ProbeDecision refused(int status, const std::string& reason) { return {{status, reason}, {}, {}, {}}; }
}  // namespace

ProbeAccess::ProbeAccess(const FleetPoller& fleet, std::string token) : fleet_(fleet), token_(std::move(token)) {}

ProbeDecision ProbeAccess::decide(const std::string& target, const std::string& auth_name,
                                  const std::string& authorization, const std::string& client) {
    if (target.empty()) return refused(400, "a probe names its printer: /probe?target=ADDRESS");
    std::string address;
    try {
        address = canonical_address(target);
    } catch (const ToolError& error) {
        return refused(400, std::string("target: ") + error.what());
    }
    if (!names_one_host(address)) return refused(400, "target " + address + " is not the address of one printer");
    const std::shared_ptr<const FleetFile> file = fleet_.fleet_file();
    const std::optional<SnmpOptions> options =
        auth_name.empty() ? file->options_for(address) : file->credential_set(auth_name);
    if (!options) return refused(400, "auth: the fleet has no credential set named \"" + escape_text(auth_name) + "\"");
    const ProbeDecision allowed = {{}, {}, address, *options};

    if (authorization.empty() || token_.empty()) {
        if (fleet_.names(address) || file->allows(address)) return allowed;
        return refused(403, "target " + address + " is not a printer of this server's fleet" +
                                (token_.empty() ? "" : ", and the request carries no bearer token"));
    }
    const auto now = SecretThrottle::Clock::now();
    if (const auto wait = throttle_.wait_left(client, now); wait.count() > 0) {
        ProbeDecision decision = refused(429, "a wrong bearer token came from this address; try again later");
        decision.retry_after = wait;
        return decision;
    }
    const std::optional<std::string> token = bearer_token(authorization);
    if (!token || !same_secret(*token, token_)) {
        ProbeDecision decision = refused(403, "the bearer token is wrong");
        decision.retry_after = throttle_.failed(client, now);
        return decision;
    }
    throttle_.succeeded(client);
    return allowed;
}

}  // namespace tolv::tool
