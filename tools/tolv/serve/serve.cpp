// tolv serve: the status page, its JSON API and the fleet's metrics, on an
// HTTP server that bounds every connection and request
// (http/http_server.h).
//
//   GET  /                                   the fleet page (it asks /api/fleet)
//   GET  /printer/ADDRESS                    one printer's page
//   GET  /api/fleet                          the fleet's last poll, a row per printer (fleet/fleet_view.h)
//   GET  /metrics                            the same for Prometheus (fleet/fleet_metrics.h)
//   GET  /probe?target=ADDRESS[&auth=NAME]   one printer read now, for Prometheus (serve_probe.h)
//   GET  /api/printers/ADDRESS/status        as tolv status --json (options, jobs?kind=, charset alike)
//   GET  /api/find                           as tolv find --json
//   POST /api/printers/ADDRESS/jobs/JOBID/cancel
//
// Only the fleet's poller talks to the printers of the fleet: the API
// answers for them from their last poll. A request that makes the server
// talk SNMP itself - a printer outside the fleet, /api/find, a cancel -
// carries the page's token in X-Tolv-Token (a cancel also X-Tolv-Secret
// where the server asks for one), and a few of those run at a time. Every
// request must name the server in its Host header (see serve_access.h).
// ADDRESS is read into its canonical text (fleet/printer_address.h); another
// form is answered 400.
#include "serve/serve.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <unistd.h>
#include <optional>

#include "serve/fleet/fleet_metrics.h"
#include "serve/fleet/fleet_view.h"
#include "serve/fleet/printer_address.h"
#include "serve/http/http_server.h"
#include "serve/http/listen_socket.h"
#include "serve/http/router.h"
#include "serve/http/tls_pem.h"
#include "serve/page_policy.h"
#include "serve/secret_throttle.h"
#include "serve/serve_access.h"
#include "serve/serve_log.h"
#include "serve/serve_probe.h"
#include "serve/shared_answer.h"
#include "serve/signal_watcher.h"
#include "serve/snmp_turns.h"
#include "tool_error.h"

namespace tolv::tool {

namespace {
using nlohmann::json;

constexpr const char* kPage =
#include "status_page.inc"
    ;

// Requests that talk SNMP themselves at the same time; more are refused at
// once (503) rather than holding the workers that pages and metrics need.
constexpr int kSnmpTurns = 8;

// Connections the kernel completes while the server is busy accepting
// others: a burst of scrapes and pages waits in this queue, not on a
// client's SYN retry (a second, then more).
constexpr int kListenBacklog = 1024;

// A random token for this server's life: a page from elsewhere cannot know
// it, so it cannot make a browser cancel jobs or read printers.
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

// Printer texts are carried as text; every character beyond ASCII is sent
// as a JSON escape, so that no bidirectional control reaches a reader of
// the raw answer.
void send_json(Response& response, int status, const json& body) {
    response.status = status;
    response.set_content(body.dump(2, ' ', true, json::error_handler_t::replace), "application/json");
}

json error_body(std::int32_t code, const std::string& message) {
    return {{"error", {{"code", code}, {"message", message}}}};
}

void send_error(Response& response, int status, std::int32_t code, const std::string& message) {
    send_json(response, status, error_body(code, message));
}

// The HTTP status of a failure: the address, the printer's answer or its silence.
int status_of(std::int32_t code, const std::string& message) {
    if (code == -203) return 504;
    if (message.rfind("bad ", 0) == 0) return 400;  // the request's address, destination or kind
    return 502;
}

// Answers a refusal and logs it.
void refuse(const Request& request, Response& response, int status, const std::string& reason) {
    log_refusal(request.remote_addr, request.method + " " + request.path, status, reason);
    send_error(response, status, 0, reason);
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

// 0 every job, 1 normal, 2 special, as JOVGetNumberOfJobInfo counts them.
int job_kind(const Request& request) {
    const std::string kind = request.has_param("kind") ? request.get_param_value("kind") : "all";
    if (kind != "all" && kind != "normal" && kind != "special") {
        throw ToolError("bad kind \"" + kind + "\": all, normal or special");
    }
    return kind == "all" ? 0 : kind == "normal" ? 1 : 2;
}

// The jobs of one kind out of a report of every job (special ones are of
// type 17).
json jobs_of_kind(json report, int kind) {
    if (kind == 0) return report;
    json kept = json::array();
    for (const json& job : report["jobs"]) {
        if ((job["type"] == 17) == (kind == 2)) kept.push_back(job);
    }
    report["kind"] = kind == 1 ? "normal" : "special";
    report["jobs"] = kept;
    return report;
}

json read_part(PrinterSession& session, const std::string& part, int kind) {
    if (part == "status") return read_status(session);
    if (part == "options") return read_options(session);
    if (part == "jobs") return read_jobs(session, kind);
    return read_charsets(session);
}

// A part of a fleet printer's page from its last poll; Age says how old.
void answer_from_poll(const FleetPrinter& printer, WallClock::time_point now, const std::string& part, int kind,
                      Response& response) {
    if (!printer.last) {
        response.set_header("Retry-After", "5");
        return send_error(response, 503, 0, "waiting for the first poll of " + printer.address);
    }
    // A printer that did not answer its last poll shows its last answer,
    // its age, and why it is silent now.
    const bool silent = !printer.last->answered;
    if (silent && !printer.last_answer) {
        const PrinterPoll& failed = *printer.last;
        return send_error(response, status_of(failed.error_code, failed.error), failed.error_code, failed.error);
    }
    const PrinterPoll& poll = silent ? *printer.last_answer : *printer.last;
    const json page = poll.page();
    if (!page.contains(part)) return send_error(response, 502, 0, poll.error);  // no memory for the page
    const json& report = page[part];
    if (report.contains("error")) {
        const json& error = report["error"];
        return send_json(response, status_of(error["code"].get<std::int32_t>(), error["message"].get<std::string>()),
                         report);
    }
    // The options and character sets may come from an earlier poll.
    const bool settled = part == "options" || part == "charset";
    const WallClock::time_point read = settled ? poll.settled_read : silent ? printer.last_answered : printer.last_polled;
    const auto age = std::chrono::duration_cast<std::chrono::seconds>(now - read).count();
    response.set_header("Age", std::to_string(std::max<long long>(age, 0)));
    json shown = part == "jobs" ? jobs_of_kind(report, kind) : report;
    if (silent && shown.is_object()) shown["notAnswering"] = printer.last->error;
    send_json(response, 200, shown);
}

// If-None-Match names the tag: one of its list, weak (W/) or not, or "*"
// (the weak comparison, which If-None-Match uses).
bool names_tag(const std::string& if_none_match, std::string tag) {
    if (tag.rfind("W/", 0) == 0) tag.erase(0, 2);
    std::size_t at = 0;
    while (at < if_none_match.size()) {
        std::size_t end = if_none_match.find(',', at);
        if (end == std::string::npos) end = if_none_match.size();
        std::string one = if_none_match.substr(at, end - at);
        one.erase(0, one.find_first_not_of(" \t"));
        one.erase(one.find_last_not_of(" \t") + 1);
        if (one.rfind("W/", 0) == 0) one.erase(0, 2);
        if (one == tag || one == "*") return true;
        at = end + 1;
    }
    return false;
}
}  // namespace

void run_server(const std::string& listen, const SnmpOptions& options, const FleetSettings& fleet,
                const ServeAccess& access_rules, const TlsFiles& tls_files) {
    const auto [host, port] = host_and_port(listen);
    FleetPoller poller(options, fleet);
    // Before the server and the poller start their threads (signal_watcher.h).
    SignalWatcher signals({{SIGHUP, [&poller] { poller.reload(); }}});
    if (tls_files.certificate.empty() != tls_files.key.empty()) {
        throw ToolError("TLS takes both --tls-cert FILE and --tls-key FILE");
    }
    std::optional<TlsPem> tls;
    if (!tls_files.certificate.empty()) tls = read_tls_pem(tls_files.certificate, tls_files.key);
    ServeAccess access = access_rules;
    access.loopback_only = is_loopback(host);
    access.tls = tls.has_value();
    access.page_token = new_token();
    std::string page = kPage;
    page.replace(page.find("{{TOKEN}}"), 9, access.page_token);
    page.replace(page.find("{{LOW}}"), 7, std::to_string(std::lround(fleet.low_fraction * 100)));
    const std::string policy = page_policy(page);
    SecretThrottle throttle;
    SnmpTurns turns(kSnmpTurns);
    ProbeAccess probe_access(poller, access.probe_token);  // who may make the server read what now

    Router server(answer_headers());
    // Every request first: is it for this server, and may its page ask?
    server.set_pre_routing_handler([&access](const Request& request, Response& response) {
        std::vector<std::string> hosts;
        for (auto [at, end] = request.headers.equal_range("Host"); at != end; ++at) hosts.push_back(at->second);
        if (const Refusal refusal = access.host_refusal(hosts)) {
            refuse(request, response, refusal.status, refusal.reason);
            return true;
        }
        // A page of another site asks before it sends a header of its own
        // (the token); the answer is no.
        if (request.method == "OPTIONS") {
            refuse(request, response, 403, "this server answers no request of another site's page (CORS)");
            return true;
        }
        if (request.method == "POST" && !access.origin_allowed(request.get_header_value("Origin"), hosts.front())) {
            refuse(request, response, 403, "a page of another site may not post to this server");
            return true;
        }
        return false;
    });
    // What the routes leave without a body (no route, a method no route
    // takes) gets a JSON body too.
    server.set_error_handler([](const Request& request, Response& response) {
        if (!response.body.empty()) return;
        const std::string what = response.status == 404 ? "no such page: " + request.path
                                                        : request.method + " " + request.path + " is refused";
        send_error(response, response.status, 0, what);
    });
    server.set_exception_handler([](const Request&, Response& response, std::exception_ptr ep) {
        try {
            std::rethrow_exception(ep);
        } catch (const ToolError& error) {
            send_error(response, status_of(error.code(), error.what()), error.code(), error.what());
        } catch (const std::exception& error) {
            send_error(response, 500, 0, error.what());
        }
    });

    const auto send_page = [&page, &policy](const Request&, Response& response) {
        response.headers.erase("Content-Security-Policy");  // the page's own, instead of the one for every answer
        response.set_header("Content-Security-Policy", policy);
        response.set_content(page, "text/html; charset=utf-8");
    };
    server.Get("/", send_page);
    server.Get("/printer/([^/]+)", send_page);
    // A page that has the fleet as it is gets 304 and no body: it asks every
    // few seconds, and a thousand printers make a large answer.
    // The fleet view (its tag and its text) and the metrics: one making at a
    // time, shared by the requests that came meanwhile (shared_answer.h).
    SharedAnswer<std::pair<std::string, std::string>> fleet_answer([&poller, &fleet] {
        const json view = fleet_view(poller.snapshot(), fleet.low_fraction);
        // In one line: the fleet of a thousand printers makes a large answer.
        return std::pair{fleet_etag(view), view.dump(-1, ' ', false, json::error_handler_t::replace)};
    });
    server.Get("/api/fleet", [&fleet_answer](const Request& request, Response& response) {
        const auto answer = fleet_answer.get();
        const auto& [tag, text] = *answer;
        response.set_header("ETag", tag);
        if (names_tag(request.get_header_value("If-None-Match"), tag)) {
            response.status = 304;
            return;
        }
        response.set_content(text, "application/json; charset=utf-8");
    });
    SharedAnswer<std::string> metrics([&poller] { return fleet_metrics(poller.snapshot()); });
    server.Get("/metrics", [&metrics](const Request&, Response& response) {
        response.set_content(*metrics.get(), "text/plain; version=0.0.4; charset=utf-8");
    });
    server.Get("/probe", [&probe_access, &turns](const Request& request, Response& response) {
        answer_probe(request, response, probe_access, turns);
    });
    server.Get("/api/find", [&](const Request& request, Response& response) {
        if (!fleet.discover) return refuse(request, response, 403, "discovery is switched off on this server");
        if (!access.token_matches(request.get_header_value("X-Tolv-Token"))) {
            return refuse(request, response, 403, "a discovery needs the page token");
        }
        const Turn turn(turns);
        if (!turn) return refuse(request, response, 503, kBusy);
        send_json(response, 200, find_printers(options, fleet.find));
    });
    server.Get("/api/printers/([^/]+)/(status|options|jobs|charset)", [&](const Request& request, Response& response) {
        const std::string address = printer_address(request.matches[1]), part = request.matches[2];
        const int kind = job_kind(request);
        const FleetSnapshot snapshot = poller.snapshot();
        for (const FleetPrinter& printer : snapshot.printers) {
            if (printer.address == address) return answer_from_poll(printer, snapshot.taken, part, kind, response);
        }
        const ProbeDecision read =
            probe_access.decide_read(address, access.token_matches(request.get_header_value("X-Tolv-Token")),
                                     request.get_header_value("Authorization"), request.remote_addr);
        if (read.retry_after.count() > 0) {
            response.set_header("Retry-After", std::to_string(std::chrono::ceil<std::chrono::seconds>(read.retry_after).count()));
        }
        if (read.refusal) return refuse(request, response, read.refusal.status, read.refusal.reason);
        const Turn turn(turns);
        if (!turn) return refuse(request, response, 503, kBusy);
        PrinterSession session(read.options);  // a range's credentials
        session.bind_fitting(address);
        send_json(response, 200, read_part(session, part, kind));
    });
    // A cancel carries the page's token (only this server's page knows it)
    // and, where the server asks for one, the administrator's secret. Each
    // is logged with who asked and what came of it.
    server.Post("/api/printers/([^/]+)/jobs/([^/]+)/cancel", [&](const Request& request, Response& response) {
        const std::string printer = request.matches[1], job = request.matches[2], client = request.remote_addr;
        const bool secret_asked = !access.cancel_secret.empty();
        const auto refuse_cancel = [&](int status, const std::string& reason) {
            log_cancel(client, printer, job, "refused: " + std::to_string(status) + " " + reason);
            json body = error_body(0, reason);
            body["error"]["secretNeeded"] = secret_asked && status == 403;
            send_json(response, status, body);
        };
        if (!access.token_matches(request.get_header_value("X-Tolv-Token"))) {
            return refuse_cancel(403, "the page token is missing or wrong");
        }
        const auto now = SecretThrottle::Clock::now();
        const auto retry_after = [&](std::chrono::milliseconds wait) {
            const auto seconds = std::chrono::ceil<std::chrono::seconds>(wait).count();
            response.set_header("Retry-After", std::to_string(seconds));
            return std::to_string(seconds) + " s";
        };
        const std::string secret = request.get_header_value("X-Tolv-Secret");
        const std::string refusal = access.cancel_refusal(secret);
        // No secret is the page's first try, before it asks the person; a
        // wrong one is a guess, and the right one is taken at once.
        if (secret_asked && !secret.empty()) {
            if (const auto verdict = throttle.judge(client, refusal.empty(), now); verdict.too_soon) {
                return refuse_cancel(429, "another wrong cancel secret from this address; wait " +
                                              retry_after(verdict.wait) + " before the next try");
            } else if (!verdict.right) {
                retry_after(verdict.wait);
            }
        }
        if (!refusal.empty()) return refuse_cancel(403, refusal);
        try {
            const std::string address = printer_address(printer);
            const ProbeDecision decision = probe_access.decide_cancel(
                address, secret_asked, request.get_header_value("Authorization"), client);
            if (decision.retry_after.count() > 0) retry_after(decision.retry_after);
            if (decision.refusal) return refuse_cancel(decision.refusal.status, decision.refusal.reason);
            const Turn turn(turns);
            if (!turn) return refuse_cancel(503, kBusy);
            PrinterSession session(decision.options);
            session.bind(address);
            send_json(response, 200, cancel_job(session, job));
            log_cancel(client, printer, job, "cancelled");
        } catch (const ToolError& error) {
            log_cancel(client, printer, job, std::string("failed: ") + error.what());
            throw;  // answered by the exception handler
        }
    });

    HttpServer http(ServerLimits{}, server, listen_on(host, port, listen, kListenBacklog), tls,
                    [](const std::string& client, int status, const std::string& reason) {
                        log_refusal(client, "", status, reason);
                    });
    poller.start();
    std::cout << "Serving the printers on " << (tls ? "https" : "http") << "://"
              << (host.find(':') != std::string::npos ? "[" + host + "]" : host) << ":" << port << "/ (Ctrl-C stops)";
    if (!access.loopback_only) {
        std::cout << (access.cancel_secret.empty() ? "; cancelling jobs is switched off (--cancel-secret FILE)"
                                                   : "; cancelling jobs takes the secret");
    }
    std::cout << std::endl;
    if (!access.loopback_only && !tls) {
        std::cout << "Beyond loopback without TLS (--tls-cert FILE --tls-key FILE), the page's token and the cancel "
                     "secret travel in plain text"
                  << std::endl;
    }
    const std::size_t named = poller.snapshot().printers.size();
    std::string polled = named == 0 ? "" : std::to_string(named) + (named == 1 ? " printer" : " printers") + " named";
    if (fleet.discover) polled += (polled.empty() ? "" : " and ") + std::string("the printers a discovery finds");
    if (polled.empty()) polled = "no printers (none named, and discovery is off)";
    std::cout << "Polling " << polled << " every " << fleet.interval.count() << " s, " << fleet.workers
              << " at a time; metrics on /metrics" << std::endl;
    for (;;) pause();  // until a signal ends the process
}

}  // namespace tolv::tool
