/*
 * Keeps the routes in the order they were added. A request runs the pre-routing check, then the
 * first route whose method matches and whose regex matches the whole path, then the error handler
 * if the answer is a body-less error. Anything thrown replaces the answer with a 500.
 */
#include "serve/http/router.h"

namespace tolv::tool {

void Router::add(const std::string& method, const std::string& pattern, Handler handler) {
    routes_.push_back({method, std::regex(pattern), std::move(handler)});
}

Response Router::answer(Request& request) const {
    Response response;
    response.headers = defaults_;
    try {
        if (check_ && check_(request, response)) return response;
        for (const Route& route : routes_) {
            // A HEAD is answered as its GET; the server sends no body.
            if (route.method != request.method && !(route.method == "GET" && request.method == "HEAD")) continue;
            if (!std::regex_match(request.path, request.matches, route.pattern)) continue;
            response.status = 200;
            route.handler(request, response);
            break;
        }
        // A status still at -1 means no route matched.
        if (response.status == -1) response.status = 404;
        if (response.body.empty() && response.status >= 400 && error_) error_(request, response);
    } catch (...) {
        // The answer is rebuilt from scratch, so nothing a failing route wrote is kept beyond the
        // default headers.
        response = Response{};
        response.headers = defaults_;
        response.status = 500;
        if (exception_) exception_(request, response, std::current_exception());
    }
    return response;
}

}  // namespace tolv::tool
