// tolv serve: the status page and its JSON API over cpp-httplib. Each
// request runs its SNMP work in a plug-in context of its own, with the
// time-outs of the command line.
//
//   GET  /                                   the fleet page (it asks /api/fleet)
//   GET  /printer/ADDRESS                    one printer's page
//   GET  /api/fleet                          the fleet's last poll, a row per printer (fleet/fleet_view.h)
//   GET  /metrics                            the same for Prometheus (fleet/fleet_metrics.h)
//   GET  /api/find                           as tolv find --json
//   GET  /api/printers/ADDRESS/status        as tolv status --json (options, jobs?kind=, charset alike)
//   POST /api/printers/ADDRESS/jobs/JOBID/cancel   with the header X-Tolv-Token of the page
//                                                  (and X-Tolv-Secret where the server asks for it)
// Every request must name the server in its Host header (see serve_access.h).
// ADDRESS is read into its canonical text (fleet/printer_address.h); another
// form is answered 400.
#include "serve.h"

#include <httplib.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <vector>

#include "fleet/fleet_metrics.h"
#include "fleet/fleet_view.h"
#include "fleet/printer_address.h"
#include "serve_access.h"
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

void run_server(const std::string& listen, const SnmpOptions& options, const FleetSettings& fleet,
                const ServeAccess& access_rules) {
    const auto [host, port] = host_and_port(listen);
    const std::string token = new_token();
    std::string page = kPage;
    page.replace(page.find("{{TOKEN}}"), 9, token);
    ServeAccess access = access_rules;
    access.loopback_only = is_loopback(host);

    httplib::Server server;
    // Every request first: is it for this server, and may its page ask?
    server.set_pre_routing_handler([&access](const httplib::Request& request, httplib::Response& response) {
        const std::string host_header = request.get_header_value("Host");
        if (!access.host_allowed(host_header)) {
            send_error(response, 403, 0,
                       "Host \"" + host_header + "\" is not a name of this server (start it with --allow-host NAME)");
            return httplib::Server::HandlerResponse::Handled;
        }
        if (request.method == "POST" &&
            !ServeAccess::origin_allowed(request.get_header_value("Origin"), host_header)) {
            send_error(response, 403, 0, "a page of another site may not post to this server");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // What the routes leave without a body (no route, a method no route
    // takes) gets a JSON body too.
    server.set_error_handler([](const httplib::Request& request, httplib::Response& response) {
        if (!response.body.empty()) return;
        const std::string what = response.status == 404 ? "no such page: " + request.path
                                                        : request.method + " " + request.path + " is refused";
        send_error(response, response.status, 0, what);
    });
    server.set_exception_handler([](const httplib::Request&, httplib::Response& response, std::exception_ptr ep) {
        try {
            std::rethrow_exception(ep);
        } catch (const ToolError& error) {
            send_error(response, status_of(error), error.code(), error.what());
        } catch (const std::exception& error) {
            send_error(response, 500, 0, error.what());
        }
    });

    const auto send_page = [page](const httplib::Request&, httplib::Response& response) {
        response.set_header("Content-Security-Policy",
                            "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; "
                            "connect-src 'self'; img-src 'self'");
        response.set_header("Cache-Control", "no-store");
        response.set_content(page, "text/html; charset=utf-8");
    };
    server.Get("/", send_page);
    server.Get("/printer/([^/]+)", send_page);
    FleetPoller poller(options, fleet);
    server.Get("/api/fleet", [&poller](const httplib::Request&, httplib::Response& response) {
        send_json(response, 200, fleet_view(poller.snapshot()));
    });
    server.Get("/metrics", [&poller](const httplib::Request&, httplib::Response& response) {
        response.set_content(fleet_metrics(poller.snapshot()), "text/plain; version=0.0.4; charset=utf-8");
    });
    server.Get("/api/find", [options, find = fleet.find](const httplib::Request&, httplib::Response& response) {
        send_json(response, 200, find_printers(options, find));
    });
    const auto printer_api = [options](std::function<json(PrinterSession&, const httplib::Request&)> read) {
        return [options, read](const httplib::Request& request, httplib::Response& response) {
            PrinterSession session(options);
            session.bind_fitting(canonical_address(request.matches[1]));
            send_json(response, 200, read(session, request));
        };
    };
    server.Get("/api/printers/([^/]+)/status",
               printer_api([](PrinterSession& s, const httplib::Request&) { return read_status(s); }));
    server.Get("/api/printers/([^/]+)/options",
               printer_api([](PrinterSession& s, const httplib::Request&) { return read_options(s); }));
    server.Get("/api/printers/([^/]+)/charset",
               printer_api([](PrinterSession& s, const httplib::Request&) { return read_charsets(s); }));
    server.Get("/api/printers/([^/]+)/jobs", printer_api([](PrinterSession& s, const httplib::Request& r) {
                   const std::string kind = r.has_param("kind") ? r.get_param_value("kind") : "all";
                   if (kind != "all" && kind != "normal" && kind != "special") {
                       throw ToolError("bad kind \"" + kind + "\": all, normal or special");
                   }
                   return read_jobs(s, kind == "all" ? 0 : kind == "normal" ? 1 : 2);
               }));
    // A cancel carries the page's token (only this server's page knows it)
    // and, where the server asks for one, the administrator's secret.
    // It takes no body: with a reader of its own the route also answers a
    // POST that comes without one (curl -X POST sends no Content-Length).
    server.Post("/api/printers/([^/]+)/jobs/([^/]+)/cancel",
                [options, token, &access](const httplib::Request& request, httplib::Response& response,
                                          const httplib::ContentReader& body) {
                    body([](const char*, std::size_t) { return true; });  // a body, if any, is read and ignored
                    if (request.get_header_value("X-Tolv-Token") != token) {
                        return send_error(response, 403, 0, "the page token is missing or wrong");
                    }
                    if (const std::string refusal = access.cancel_refusal(request.get_header_value("X-Tolv-Secret"));
                        !refusal.empty()) {
                        return send_json(response, 403,
                                         {{"error", {{"code", 0}, {"message", refusal},
                                                     {"secretNeeded", !access.cancel_secret.empty()}}}});
                    }
                    PrinterSession session(options);
                    session.bind(canonical_address(request.matches[1]));
                    send_json(response, 200, cancel_job(session, request.matches[2]));
                });

    if (!server.bind_to_port(host, port)) throw ToolError("cannot listen on " + listen);
    poller.start();
    std::cout << "Serving the printers on http://" << (host.find(':') != std::string::npos ? "[" + host + "]" : host)
              << ":" << port << "/ (Ctrl-C stops)";
    if (!access.loopback_only) {
        std::cout << (access.cancel_secret.empty() ? "; cancelling jobs is switched off (--cancel-secret FILE)"
                                                   : "; cancelling jobs takes the secret");
    }
    std::cout << std::endl;
    std::cout << "Polling " << (fleet.named.empty() ? "" : std::to_string(fleet.named.size()) + " printers named")
              << (fleet.named.empty() || !fleet.discover ? "" : " and ")
              << (fleet.discover ? "the printers a discovery finds" : "") << " every " << fleet.interval.count()
              << " s, " << fleet.workers << " at a time; metrics on /metrics" << std::endl;
    server.listen_after_bind();
}

}  // namespace tolv::tool
