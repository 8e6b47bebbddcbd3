/*
 * Decides whether a request may reach the server. It checks the Host header, matches a POST's
 * Origin against that Host, compares the page token and the cancel secret without an early exit,
 * and reads secrets from private files. host_refusal relies on host_of, which accepts only a
 * bracketed IPv6 address or a name of letters, digits and "-._~", each with an optional port of
 * digits. host_of returns the host in lower case, so comparing it with the allowed names ignores
 * case.
 */
#include "serve/serve_access.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <fstream>

#include "reading/text_escape.h"
#include "serve/private_file.h"
#include "tool_error.h"

namespace tolv::tool {

namespace {
// The lambda takes unsigned char, so std::tolower never gets a negative value from a byte above
// 127.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// inet_pton returns 1 only for a complete address; the 16-byte buffer holds either an IPv4 or an
// IPv6 address.
bool is_ip_literal(const std::string& host) {
    unsigned char address[16];
    return inet_pton(AF_INET, host.c_str(), address) == 1 || inet_pton(AF_INET6, host.c_str(), address) == 1;
}

// The five-digit cap keeps stoi within int before the range check: "99999" passes the length test
// and fails the range, and "123456" fails the length test.
bool is_port(const std::string& digits) {
    if (digits.size() > 5 ||
        !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); })) {
        return false;
    }
    // An empty port passes, so "localhost" and "localhost:" are both accepted.
    return digits.empty() || std::stoi(digits) <= 65535;
}

// Letters, digits and "-._~": a DNS name or an IPv4 address.
bool is_name(const std::string& host) {
    // An empty host passes here; host_refusal then refuses it with 403.
    return std::all_of(host.begin(), host.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
    });
}

// Counts UTF-8 code points by skipping continuation bytes (10xxxxxx), so "é", two bytes, counts as
// one character.
std::size_t characters(const std::string& utf8) {
    return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}
}  // namespace

// The loop always runs over the whole secret and ORs in every byte difference, so its length does
// not depend on where the strings first differ. A length mismatch sets difference before the loop,
// so a prefix of the secret never matches.
bool same_secret(const std::string& given, const std::string& secret) {
    unsigned char difference = given.size() == secret.size() ? 0 : 1;
    for (std::size_t i = 0; i < secret.size(); ++i) {
        // Past the end of `given` the byte is compared with 0; the size check already marked that
        // case as a mismatch.
        difference |= static_cast<unsigned char>(secret[i] ^ (i < given.size() ? given[i] : 0));
    }
    return difference == 0;
}

std::optional<std::string> host_of(const std::string& host_header) {
    std::string host, port;
    if (!host_header.empty() && host_header.front() == '[') {
        const std::size_t end = host_header.find(']');
        if (end == std::string::npos) return std::nullopt;
        // "[::1]:8631" gives host "::1", rest ":8631" and port "8631"; end is at least 1 because
        // the header starts with '['.
        host = host_header.substr(1, end - 1);
        unsigned char address[16];
        if (inet_pton(AF_INET6, host.c_str(), address) != 1) return std::nullopt;
        const std::string rest = host_header.substr(end + 1);
        if (!rest.empty() && rest.front() != ':') return std::nullopt;  // "[::1]evil.example"
        port = rest.empty() ? "" : rest.substr(1);
    } else {
        // Splits at the first colon, so an unbracketed IPv6 address fails. "::1" gives host "" and
        // port ":1", and is_port rejects ":1".
        const std::size_t colon = host_header.find(':');
        host = host_header.substr(0, colon);
        port = colon == std::string::npos ? "" : host_header.substr(colon + 1);
        if (!is_name(host)) return std::nullopt;
    }
    if (!is_port(port)) return std::nullopt;  // "127.0.0.1:80@evil.example"
    return lower(host);
}

// Any 127.x.y.z address counts as loopback. For IPv6, only the exact text "::1" does; other
// spellings of that address fall through to false.
bool is_loopback(const std::string& host) {
    const std::string name = lower(host);
    unsigned char address[16];
    if (inet_pton(AF_INET, name.c_str(), address) == 1) return address[0] == 127;
    return name == "::1" || name == "localhost";
}

Refusal ServeAccess::host_refusal(const std::vector<std::string>& host_headers) const {
    // Two Host headers give 400 "a request names one Host, not 2".
    if (host_headers.size() > 1) return {400, "a request names one Host, not " + std::to_string(host_headers.size())};
    // With no Host header, the empty string parses to an empty host, which gets 403 below rather
    // than 400.
    const std::string header = host_headers.empty() ? "" : host_headers.front();
    const std::optional<std::string> host = host_of(header);
    if (!host) return {400, "the Host header \"" + escape_text(header) + "\" is not a host and a port"};
    // "localhost" and any IP literal are accepted whatever allowed_hosts holds; other names must
    // match an allowed name in lower case.
    const bool known = *host == "localhost" || is_ip_literal(*host) ||
                       std::any_of(allowed_hosts.begin(), allowed_hosts.end(),
                                   [&](const std::string& name) { return lower(name) == *host; });
    // An empty host is refused even when an empty entry in allowed_hosts would have matched it.
    if (host->empty() || !known) {
        return {403, "Host \"" + escape_text(header) +
                         "\" is not a name of this server (start it with --allow-host NAME)"};
    }
    return {};
}

bool ServeAccess::origin_allowed(const std::string& origin, const std::string& host_header) const {
    return origin.empty() || lower(origin) == (tls ? "https://" : "http://") + lower(host_header);
}

bool ServeAccess::token_matches(const std::string& given) const {
    // When no page token is set, nothing matches, not even an empty string.
    return !page_token.empty() && same_secret(given, page_token);
}

std::string ServeAccess::cancel_refusal(const std::string& secret) const {
    if (cancel_secret.empty()) {
        // Without a secret, a loopback-only server allows every cancel.
        if (loopback_only) return "";
        return "cancelling is switched off on a server that listens beyond loopback; start it with "
               "--cancel-secret FILE";
    }
    return same_secret(secret, cancel_secret) ? "" : "the cancel secret is missing or wrong";
}

std::string read_secret_file(const std::string& option, const std::string& path) {
    std::string text;
    try {
        // Reads at most 64 KiB. The ToolError from read_private_file is thrown again with the
        // option's name in front.
        text = read_private_file(path, 64 * 1024);
    } catch (const ToolError& refused) {
        throw ToolError(option + ": " + refused.what());
    }
    // Only the first line counts; when the text has no newline, find gives npos and substr keeps
    // all of it.
    const std::string line = text.substr(0, text.find('\n'));
    const auto first = line.find_first_not_of(" \t\r\n");
    const auto last = line.find_last_not_of(" \t\r\n");
    if (first == std::string::npos) throw ToolError(option + ": " + path + " holds no secret");
    const std::string secret = line.substr(first, last - first + 1);
    // The minimum length is counted in characters, not bytes.
    if (characters(secret) < kShortestSecret) {
        throw ToolError(option + ": the secret in " + path + " has " + std::to_string(characters(secret)) +
                        " characters; it needs at least " + std::to_string(kShortestSecret) +
                        " (for example: head -c 24 /dev/urandom | base64 > " + path + ")");
    }
    return secret;
}

}  // namespace tolv::tool
