// One request of tolv serve as its routes read it, and the answer they
// write: the parts of HTTP the routes use, filled in by http_server.h.
#pragma once

#include <map>
#include <regex>
#include <string>

namespace tolv::tool {

// Header names compare without case, as HTTP has them.
struct NoCase {
    bool operator()(const std::string& a, const std::string& b) const;
};
using Headers = std::multimap<std::string, std::string, NoCase>;

struct Request {
    std::string method;
    std::string path;  // percent-decoded, without the query
    Headers headers;
    std::multimap<std::string, std::string> params;  // the query's, decoded
    std::string body;
    std::string remote_addr;  // the client's address, an IPv4-mapped one as IPv4
    std::smatch matches;      // the route's groups in `path`

    bool has_header(const std::string& name) const { return headers.count(name) > 0; }
    // The first value; "" when absent.
    std::string get_header_value(const std::string& name) const;
    bool has_param(const std::string& name) const { return params.count(name) > 0; }
    std::string get_param_value(const std::string& name) const;
};

struct Response {
    int status = -1;  // -1: no route answered
    Headers headers;
    std::string body;

    // Replaces any header of that name.
    void set_header(const std::string& name, const std::string& value);
    void set_content(std::string content, const std::string& content_type);
};

// %XX decoded; `plus_is_space` for a query's names and values.
std::string percent_decoded(const std::string& text, bool plus_is_space);

}  // namespace tolv::tool
