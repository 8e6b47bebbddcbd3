// Who may ask tolv serve what. A web page elsewhere must not be able to
// drive the server through a visitor's browser: requests must name the
// server by an address or a name it knows (a DNS-rebinding page names its
// own domain), a POST from a page must come from the server's own origin,
// and where the server listens beyond loopback, cancelling jobs takes a
// secret that only the administrator has.
#pragma once

#include <string>
#include <vector>

namespace tolv::tool {

struct ServeAccess {
    // Names besides IP addresses and "localhost" by which clients may reach
    // the server (--allow-host), compared without case.
    std::vector<std::string> allowed_hosts;
    // The server listens on loopback only.
    bool loopback_only = true;
    // The cancel secret (--cancel-secret FILE); empty when none was given.
    std::string cancel_secret;

    // The Host header names this server: an IP address, "localhost", or an
    // allowed name (any port).
    bool host_allowed(const std::string& host_header) const;
    // A POST's Origin, when the browser sends one, is the server itself.
    static bool origin_allowed(const std::string& origin, const std::string& host_header);
    // Why a cancel carrying this secret is refused; empty when it may go on.
    std::string cancel_refusal(const std::string& secret) const;
};

// The host of a Host header without its port ("[::1]:8631" -> "::1"), in
// lower case.
std::string host_of(const std::string& host_header);

// Whether the listening host is a loopback address or name.
bool is_loopback(const std::string& host);

// The secret in a file (its first line, without surrounding white space);
// throws ToolError when the file cannot be read or holds no secret.
std::string read_cancel_secret(const std::string& path);

}  // namespace tolv::tool
