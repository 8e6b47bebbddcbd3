// Who may ask tolv serve what. A web page elsewhere must not be able to
// drive the server through a visitor's browser:
// - a request must name the server by an address or a name it knows (a
//   DNS-rebinding page names its own domain), in one well-formed Host;
// - a POST from a page must come from the server's own origin;
// - whatever makes the server talk to a printer (a printer outside the
//   fleet, a discovery, a cancel) carries the token of the server's page in
//   a header, which a page of another site cannot send without asking the
//   server first (a CORS preflight, which it refuses);
// - where the server listens beyond loopback, cancelling jobs takes a
//   secret that only the administrator has.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tolv::tool {

// Why a request is refused: its HTTP status and a sentence; no status when
// it is not.
struct Refusal {
    int status = 0;
    std::string reason;
    explicit operator bool() const { return status != 0; }
};

struct ServeAccess {
    // Names besides IP addresses and "localhost" by which clients may reach
    // the server (--allow-host), compared without case.
    std::vector<std::string> allowed_hosts;
    // The server listens on loopback only.
    bool loopback_only = true;
    // The server speaks HTTPS (--tls-cert, --tls-key).
    bool tls = false;
    // The cancel secret (--cancel-secret FILE); empty when none was given.
    std::string cancel_secret;
    // The token of this server's pages, new at each start.
    std::string page_token;
    // The bearer token that lets /probe read any address (--probe-token-file
    // FILE); empty when none was given.
    std::string probe_token;

    // The Host headers of a request name this server: one header, an IP
    // address, "localhost" or an allowed name (any port). 400 for a
    // malformed or repeated Host, 403 for another name.
    Refusal host_refusal(const std::vector<std::string>& host_headers) const;
    // A POST's Origin, when the browser sends one, is the server itself.
    bool origin_allowed(const std::string& origin, const std::string& host_header) const;
    // The request carries this server's page token.
    bool token_matches(const std::string& given) const;
    // Why a cancel carrying this secret is refused; empty when it may go on.
    std::string cancel_refusal(const std::string& secret) const;
};

// The host of a Host header without its port ("[::1]:8631" -> "::1"), in
// lower case; nothing when the header is not host[:port] (a name, an IPv4
// address or an IPv6 address in brackets, and a port of digits).
std::optional<std::string> host_of(const std::string& host_header);

// Whether the listening host is a loopback address or name.
bool is_loopback(const std::string& host);

// The secret in a file (its first line, without surrounding white space);
// throws ToolError when the file cannot be read, may be read or changed by
// others (private_file.h), or its secret is shorter than kShortestSecret
// characters. `option` names the file's option in
// the messages.
constexpr std::size_t kShortestSecret = 16;
std::string read_secret_file(const std::string& option, const std::string& path);
inline std::string read_cancel_secret(const std::string& path) { return read_secret_file("--cancel-secret", path); }

// Compares without telling, by its time, how much of the secret matched.
bool same_secret(const std::string& given, const std::string& secret);

}  // namespace tolv::tool
