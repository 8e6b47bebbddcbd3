// tolv serve: the status page and its JSON API over cpp-httplib. Each
// request runs its SNMP work in a plug-in context of its own, with the
// time-outs of the command line.
//
//   GET  /                                   the printers found by a discovery (the page asks /api/find)
//   GET  /printer/ADDRESS                    one printer's page
//   GET  /api/find                           as tolv find --json
//   GET  /api/printers/ADDRESS/status        as tolv status --json (options, jobs?kind=, charset alike)
//   POST /api/printers/ADDRESS/jobs/JOBID/cancel   with the header X-Tolv-Token of the page
#include "serve.h"

#include <httplib.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <regex>
#include <vector>

#include "tool_error.h"

namespace tolv::tool {

namespace {
using nlohmann::json;

constexpr const char* kPage =
#include "status_page.inc"
    ;

// A random token for this server's life: a page from elsewhere cannot know
// it, so it cannot make a browser cancel jobs.
std::string new_token() {
    unsigned char bytes[16] = {};
    std::ifstream random("/dev/urandom", std::ios::binary);
    random.read(reinterpret_cast<char*>(bytes), sizeof bytes);
    if (!random) throw ToolError("cannot read /dev/urandom for the page token");
    std::string token;
    char hex[3];
    for (const unsigned char b : bytes) {
        std::snprintf(hex, sizeof hex, "%02x", b);
        token += hex;
    }
    return token;
}

void send_json(httplib::Response& response, int status, const json& body) {
    response.status = status;
    response.set_content(body.dump(2, ' ', false, json::error_handler_t::replace), "application/json");
}

void send_error(httplib::Response& response, int status, std::int32_t code, const std::string& message) {
    send_json(response, status, {{"error", {{"code", code}, {"message", message}}}});
}

// The HTTP status of a failure: the address, the printer's answer or its silence.
int status_of(const ToolError& error) {
    const std::string message = error.what();
    if (error.code() == -203) return 504;
    if (message.rfind("bad ", 0) == 0) return 400;  // the request's address, destination or kind
    return 502;
}

struct Route {
    const char* method;
    std::regex path;
    std::function<void(const httplib::Request&, httplib::Response&, const std::smatch&)> handle;
};

class Router {
public:
    void add(const char* method, const char* path,
             std::function<void(const httplib::Request&, httplib::Response&, const std::smatch&)> handle) {
        routes_.push_back({method, std::regex(path), std::move(handle)});
    }

    // 404 for a path no route knows, 405 for a method the path does not take.
    void dispatch(const httplib::Request& request, httplib::Response& response) const {
        std::string allowed;
        for (const Route& route : routes_) {
            std::smatch match;
            if (!std::regex_match(request.path, match, route.path)) continue;
            if (request.method == route.method) {
                try {
                    route.handle(request, response, match);
                } catch (const ToolError& error) {
                    send_error(response, status_of(error), error.code(), error.what());
                }
                return;
            }
            allowed += (allowed.empty() ? "" : ", ") + std::string(route.method);
        }
        if (!allowed.empty()) {
            response.set_header("Allow", allowed);
            return send_error(response, 405, 0, request.method + " is not allowed here (" + allowed + ")");
        }
        send_error(response, 404, 0, "no such page: " + request.path);
    }

private:
    std::vector<Route> routes_;
};

std::pair<std::string, int> host_and_port(const std::string& listen) {
    const std::size_t colon = listen.rfind(':');
    if (colon == std::string::npos || colon + 1 == listen.size()) throw ToolError("--listen takes HOST:PORT");
    std::string host = listen.substr(0, colon);
    if (host.size() > 1 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    int port = 0;
    try {
        port = std::stoi(listen.substr(colon + 1));
    } catch (const std::exception&) {
        throw ToolError("--listen takes HOST:PORT");
    }
    if (port <= 0 || port > 65535) throw ToolError("--listen: the port must be 1 to 65535");
    return {host, port};
}
}  // namespace

void run_server(const std::string& listen, const SnmpOptions& options, const FindRequest& find) {
    const auto [host, port] = host_and_port(listen);
    const std::string token = new_token();
    std::string page = kPage;
    page.replace(page.find("{{TOKEN}}"), 9, token);

    Router router;
    const auto send_page = [page](const httplib::Request&, httplib::Response& response, const std::smatch&) {
        response.set_header("Content-Security-Policy",
                            "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; "
                            "connect-src 'self'; img-src 'self'");
        response.set_header("Cache-Control", "no-store");
        response.set_content(page, "text/html; charset=utf-8");
    };
    router.add("GET", "/", send_page);
    router.add("GET", "/printer/([^/]+)", send_page);
    router.add("GET", "/api/find", [options, find](const httplib::Request&, httplib::Response& response,
                                                   const std::smatch&) {
        send_json(response, 200, find_printers(options, find));
    });
    const auto printer_api = [options](std::function<json(PrinterSession&, const httplib::Request&)> read) {
        return [options, read](const httplib::Request& request, httplib::Response& response,
                               const std::smatch& match) {
            PrinterSession session(options);
            session.bind(match[1]);
            send_json(response, 200, read(session, request));
        };
    };
    router.add("GET", "/api/printers/([^/]+)/status",
               printer_api([](PrinterSession& s, const httplib::Request&) { return read_status(s); }));
    router.add("GET", "/api/printers/([^/]+)/options",
               printer_api([](PrinterSession& s, const httplib::Request&) { return read_options(s); }));
    router.add("GET", "/api/printers/([^/]+)/charset",
               printer_api([](PrinterSession& s, const httplib::Request&) { return read_charsets(s); }));
    router.add("GET", "/api/printers/([^/]+)/jobs", printer_api([](PrinterSession& s, const httplib::Request& r) {
                   const std::string kind = r.has_param("kind") ? r.get_param_value("kind") : "all";
                   if (kind != "all" && kind != "normal" && kind != "special") {
                       throw ToolError("bad kind \"" + kind + "\": all, normal or special");
                   }
                   return read_jobs(s, kind == "all" ? 0 : kind == "normal" ? 1 : 2);
               }));
    router.add("POST", "/api/printers/([^/]+)/jobs/([^/]+)/cancel",
               [options, token](const httplib::Request& request, httplib::Response& response,
                                const std::smatch& match) {
                   if (request.get_header_value("X-Tolv-Token") != token) {
                       return send_error(response, 403, 0, "the page token is missing or wrong");
                   }
                   PrinterSession session(options);
                   session.bind(match[1]);
                   send_json(response, 200, cancel_job(session, match[2]));
               });

    httplib::Server server;
    const auto dispatch = [&router](const httplib::Request& request, httplib::Response& response) {
        router.dispatch(request, response);
    };
    for (const char* pattern : {".*"}) {
        server.Get(pattern, dispatch);
        server.Post(pattern, dispatch);
        server.Put(pattern, dispatch);
        server.Delete(pattern, dispatch);
        server.Patch(pattern, dispatch);
        server.Options(pattern, dispatch);
    }
    if (!server.bind_to_port(host, port)) throw ToolError("cannot listen on " + listen);
    std::cout << "Serving the printers on http://" << (host.find(':') != std::string::npos ? "[" + host + "]" : host)
              << ":" << port << "/ (Ctrl-C stops)" << std::endl;
    server.listen_after_bind();
}

}  // namespace tolv::tool
