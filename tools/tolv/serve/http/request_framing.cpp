/*
 * Judges the bytes a connection has received so far. frame_request finds where the head ends and
 * refuses a head with too many bytes or lines. It then reads the Content-Length headers to learn
 * the body's size and says whether the whole request has arrived. The helpers in the unnamed
 * namespace serve only it: a case-blind name comparison, trimming of spaces and tabs, a refusal
 * builder and a strict digit parser.
 */
#include "serve/http/request_framing.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace tolv::tool {

namespace {
// HTTP header names are case-insensitive, so "content-length" matches too; the unsigned char cast
// keeps std::tolower defined for bytes above 127.
bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

RequestFraming refuse(int status, std::string reason) {
    return {RequestFraming::Verdict::refused, 0, 0, status, std::move(reason)};
}

// A Content-Length of digits only, small enough to hold.
std::optional<std::size_t> length_of(std::string_view value) {
    // An empty value is refused, and at most 18 digits keeps the result below 10^18, within a
    // 64-bit size_t.
    if (value.empty() || value.size() > 18) return std::nullopt;
    std::size_t length = 0;
    for (const char c : value) {
        if (c < '0' || c > '9') return std::nullopt;
        length = length * 10 + static_cast<std::size_t>(c - '0');
    }
    return length;
}
}  // namespace

RequestFraming frame_request(std::string_view received, const RequestLimits& limits) {
    const std::size_t end = received.find("\r\n\r\n");
    // Until the empty line arrives, the whole buffer counts as head, so a head that keeps growing
    // is refused before it ends; once it is complete, head stops after the last header's CRLF.
    const std::string_view head = received.substr(0, end == std::string_view::npos ? received.size() : end + 2);
    // Line by line counts too: 76,000 short header lines are as bad as one long one.
    const auto lines = static_cast<std::size_t>(std::count(head.begin(), head.end(), '\n'));
    // The +1 allows for the request line's own newline. For example, "GET / HTTP/1.1\r\nHost:
    // a\r\n\r\n" gives end 23, a head of 25 bytes with 2 newlines, and a size of 23 + 4 + 0 = 27.
    if (head.size() > limits.head_bytes || lines > limits.header_lines + 1) {
        return refuse(431, "the request's headers are longer than " + std::to_string(limits.head_bytes / 1024) +
                               " KB or " + std::to_string(limits.header_lines) + " lines");
    }
    if (end == std::string_view::npos) return {};

    // The body's length: a Content-Length, at most one value of it, and no
    // other framing (a request that names two lengths can be read two ways).
    std::optional<std::size_t> body;
    // Skips the request line; every later line ends in CRLF because head does.
    std::size_t start = head.find("\r\n") + 2;
    while (start < head.size()) {
        const std::size_t line_end = head.find("\r\n", start);
        const std::string_view line = head.substr(start, line_end - start);
        start = line_end + 2;
        if (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
            return refuse(400, "a header is folded over two lines");
        }
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view name = line.substr(0, colon);
        if (same_name(name, "Transfer-Encoding")) {
            return refuse(411, "a request body needs a Content-Length (no Transfer-Encoding)");
        }
        if (!same_name(name, "Content-Length")) continue;
        const std::optional<std::size_t> length = length_of(trimmed(line.substr(colon + 1)));
        // A repeated length with the same value is accepted; differing values, or a value that is
        // not all digits after trimming, are refused.
        if (!length || (body && *body != *length)) return refuse(400, "the request's Content-Length is not one number");
        body = length;
    }
    const std::size_t body_size = body.value_or(0);
    if (body_size > limits.body_bytes) {
        return refuse(413, "the request body is longer than " + std::to_string(limits.body_bytes / 1024) + " KB");
    }
    const std::size_t size = end + 4 + body_size;
    const auto verdict =
        received.size() < size ? RequestFraming::Verdict::incomplete : RequestFraming::Verdict::complete;
    return {verdict, end + 4, size, 0, ""};
}

}  // namespace tolv::tool
