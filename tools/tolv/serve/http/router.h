// The routes of tolv serve: a request goes through the check every request
// passes, then to the first route whose method and path pattern match it
// (the whole path); what no route answers gets 404 (no such path) or 405
// (a path with no route for that method), and what a route throws goes to
// the exception handler.
#pragma once

#include <exception>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "serve/http/http_exchange.h"

namespace tolv::tool {

class Router {
public:
    using Handler = std::function<void(const Request&, Response&)>;
    // True when it answered the request itself (a refusal).
    using Check = std::function<bool(const Request&, Response&)>;
    using ExceptionHandler = std::function<void(const Request&, Response&, std::exception_ptr)>;

    // `defaults` go with every answer, the server's own refusals too; a
    // route may replace one.
    explicit Router(Headers defaults) : defaults_(std::move(defaults)) {}
    const Headers& default_headers() const { return defaults_; }

    void Get(const std::string& pattern, Handler handler) { add("GET", pattern, std::move(handler)); }
    void Post(const std::string& pattern, Handler handler) { add("POST", pattern, std::move(handler)); }
    void set_pre_routing_handler(Check check) { check_ = std::move(check); }
    // For an error a route left without a body (404 among them).
    void set_error_handler(Handler handler) { error_ = std::move(handler); }
    void set_exception_handler(ExceptionHandler handler) { exception_ = std::move(handler); }

    // The answer to a request; `request.matches` holds the route's groups.
    Response answer(Request& request) const;

private:
    struct Route {
        std::string method;
        std::regex pattern;
        Handler handler;
    };
    void add(const std::string& method, const std::string& pattern, Handler handler);

    const Headers defaults_;
    std::vector<Route> routes_;
    Check check_;
    Handler error_;
    ExceptionHandler exception_;
};

}  // namespace tolv::tool
