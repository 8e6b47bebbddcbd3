/*
 * Checks a request's Host and Origin headers and the cancel secret, and reads that secret from a
 * file. host_of only strips the port and lowers the case, without checking the characters.
 * host_allowed and origin_allowed build on its result and on the raw header.
 */
#include "serve_access.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <fstream>

#include "tool_error.h"

namespace tolv::tool {

namespace {
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

bool is_ip_literal(const std::string& host) {
    unsigned char address[16];
    return inet_pton(AF_INET, host.c_str(), address) == 1 || inet_pton(AF_INET6, host.c_str(), address) == 1;
}

// Compares without telling, by its time, how much of the secret matched.
bool same_secret(const std::string& given, const std::string& secret) {
    // A size mismatch sets a bit before the loop; the loop always runs over the secret's full
    // length.
    unsigned char difference = given.size() == secret.size() ? 0 : 1;
    for (std::size_t i = 0; i < secret.size(); ++i) {
        difference |= static_cast<unsigned char>(secret[i] ^ (i < given.size() ? given[i] : 0));
    }
    return difference == 0;
}
}  // namespace

// Does no validation: "[::1]:8631" gives "::1", "Example:80" gives "example", and an unclosed
// "[::1" gives "". An unbracketed "::1" also gives "", because the split is at the first colon.
std::string host_of(const std::string& host_header) {
    std::string host = host_header;
    if (!host.empty() && host.front() == '[') {
        const std::size_t end = host.find(']');
        host = end == std::string::npos ? "" : host.substr(1, end - 1);
    } else if (const std::size_t colon = host.find(':'); colon != std::string::npos) {
        host = host.substr(0, colon);
    }
    return lower(host);
}

bool is_loopback(const std::string& host) {
    const std::string name = lower(host);
    unsigned char address[16];
    if (inet_pton(AF_INET, name.c_str(), address) == 1) return address[0] == 127;
    return name == "::1" || name == "localhost";
}

bool ServeAccess::host_allowed(const std::string& host_header) const {
    const std::string host = host_of(host_header);
    // An empty host, for example from a missing or malformed header, is always refused.
    if (host.empty()) return false;
    if (host == "localhost" || is_ip_literal(host)) return true;
    return std::any_of(allowed_hosts.begin(), allowed_hosts.end(),
                       [&](const std::string& name) { return lower(name) == host; });
}

bool ServeAccess::origin_allowed(const std::string& origin, const std::string& host_header) {
    return origin.empty() || lower(origin) == "http://" + lower(host_header);
}

std::string ServeAccess::cancel_refusal(const std::string& secret) const {
    if (cancel_secret.empty()) {
        if (loopback_only) return "";
        return "cancelling is switched off on a server that listens beyond loopback; start it with "
               "--cancel-secret FILE";
    }
    return same_secret(secret, cancel_secret) ? "" : "the cancel secret is missing or wrong";
}

// Reads only the first line. An empty file fails at getline with "cannot read", and a line of
// white space gives "holds no secret"; no minimum length is checked.
std::string read_cancel_secret(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line)) throw ToolError("--cancel-secret: cannot read " + path);
    const auto first = line.find_first_not_of(" \t\r\n");
    const auto last = line.find_last_not_of(" \t\r\n");
    if (first == std::string::npos) throw ToolError("--cancel-secret: " + path + " holds no secret");
    return line.substr(first, last - first + 1);
}

}  // namespace tolv::tool
