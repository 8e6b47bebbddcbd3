/*
 * Header and query lookups for the routes' Request and Response, and the %XX decoding of a
 * target's path and query.
 */
#include "serve/http/http_exchange.h"

#include <strings.h>

namespace tolv::tool {

// strcasecmp makes "content-length" and "Content-Length" one key.
bool NoCase::operator()(const std::string& a, const std::string& b) const {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
}

std::string Request::get_header_value(const std::string& name) const {
    const auto found = headers.find(name);
    return found == headers.end() ? "" : found->second;
}

std::string Request::get_param_value(const std::string& name) const {
    const auto found = params.find(name);
    return found == params.end() ? "" : found->second;
}

void Response::set_header(const std::string& name, const std::string& value) {
    // Erasing first drops every value of that name, so exactly one remains.
    headers.erase(name);
    headers.emplace(name, value);
}

void Response::set_content(std::string content, const std::string& content_type) {
    body = std::move(content);
    set_header("Content-Type", content_type);
}

namespace {
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

std::string percent_decoded(const std::string& text, bool plus_is_space) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A % needs two characters after it; when they are not both hex digits, or the text ends
        // first, the % is kept as is.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hex_digit(text[i + 1]), low = hex_digit(text[i + 2]);
            if (high >= 0 && low >= 0) {
                decoded += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        // A + from a decoded %2B is never turned into a space: with plus_is_space, "a%2Bb+c"
        // becomes "a+b c".
        decoded += plus_is_space && text[i] == '+' ? ' ' : text[i];
    }
    return decoded;
}

}  // namespace tolv::tool
