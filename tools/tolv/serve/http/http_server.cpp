#include "serve/http/http_server.h"

#include <microhttpd.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <vector>

#include "serve/http/worker_pool.h"
#include "tool_error.h"

namespace tolv::tool {

namespace {
// Room in the library's own table beyond ours: a connection the table
// closes to make room stays there until the library has seen it end.
constexpr unsigned int kClosingRoom = 64;

// An answer this small (a refusal, a printer's status) is never refused for the budget.
constexpr std::size_t kSmallAnswer = 64 * 1024;

// TLS 1.2 and later.
constexpr const char* kTlsPriorities = "NORMAL:-VERS-ALL:+VERS-TLS1.3:+VERS-TLS1.2";

// One request on its way through the server; a connection carries one at a time.
struct Exchange {
    std::string target;      // the request line's target, as sent
    bool presented = false;  // its head has been read
    bool refused = false;    // answered before its body arrived
    bool answered = false;   // `response` holds the answer
    Request request;
    Response response;
};

// What the server keeps of each connection the library has.
struct Link {
    ConnectionTable::Connection* entry = nullptr;
    std::string client;
    Exchange exchange;
    std::size_t sending = 0;  // bytes of the answer on its way, counted in the budget
};

// Every connection takes a file descriptor: the soft limit (often 1,024)
// is raised towards the hard one, for the table and the fleet's sockets
// beside it. Where the system refuses (a service whose filter forbids
// it), the limit stays as it is.
void open_files_for(std::size_t connections) {
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) != 0) return;
    const rlim_t wanted = std::min<rlim_t>(files.rlim_max, 4 * connections + 1024);
    if (files.rlim_cur >= wanted) return;
    files.rlim_cur = wanted;
    setrlimit(RLIMIT_NOFILE, &files);
}

// An answer's body, handed to the library: freed when it is sent.
void free_body(void* body) { delete static_cast<std::string*>(body); }

std::optional<std::uint64_t> number(const std::string& text) {
    if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    return std::stoull(text);
}

// The request as the routes read it: path and query decoded here (the
// library's decoding would cut a path at an encoded NUL).
void read_target(const std::string& target, Request& request) {
    const std::size_t question = target.find('?');
    request.path = percent_decoded(target.substr(0, question), false);
    if (question == std::string::npos) return;
    const std::string query = target.substr(question + 1);
    std::size_t at = 0;
    while (at <= query.size()) {
        std::size_t end = query.find('&', at);
        if (end == std::string::npos) end = query.size();
        const std::string pair = query.substr(at, end - at);
        if (!pair.empty()) {
            const std::size_t equals = pair.find('=');
            request.params.emplace(percent_decoded(pair.substr(0, equals), true),
                                   equals == std::string::npos ? "" : percent_decoded(pair.substr(equals + 1), true));
        }
        at = end + 1;
    }
}

MHD_Result add_header(void* headers, MHD_ValueKind, const char* name, const char* value) {
    static_cast<Headers*>(headers)->emplace(name, value != nullptr ? value : "");
    return MHD_YES;
}

// What the library answered itself, said in the log as the routes' refusals are.
std::string library_refusal(unsigned int status) {
    switch (status) {
        case 400: return "the request is malformed";
        case 413: return "the request body is longer than the server takes";
        case 414: return "the request's target is longer than the server takes";
        case 431: return "the request's headers are longer than the server takes";
        case 505: return "the request's HTTP version is not one the server speaks";
        default: return "the request is refused";
    }
}
}  // namespace

class HttpServer::Daemon {
public:
    Daemon(const ServerLimits& limits, const Router& router, int listen_socket, const std::optional<TlsPem>& tls,
           RefusalLog log)
        : limits_(limits),
          router_(router),
          log_(std::move(log)),
          tls_(tls),
          table_(limits.table, [this](const std::string& client, const std::string& reason) { log_(client, 408, reason); }),
          workers_(std::in_place, limits.workers, limits.waiting_requests) {
        open_files_for(limits.table.connections + kClosingRoom);
        unsigned int flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME;
        if (tls_) flags |= MHD_USE_TLS;
        std::vector<MHD_OptionItem> options = {
            {MHD_OPTION_LISTEN_SOCKET, listen_socket, nullptr},
            // Shared out among the library's threads: each may take the whole
            // table, which stays the bound.
            {MHD_OPTION_CONNECTION_LIMIT,
             static_cast<intptr_t>((limits.table.connections + kClosingRoom) * limits.io_threads), nullptr},
            {MHD_OPTION_PER_IP_CONNECTION_LIMIT, static_cast<intptr_t>(limits.connections_per_client), nullptr},
            {MHD_OPTION_CONNECTION_TIMEOUT, static_cast<intptr_t>(limits.silence.count()), nullptr},
            {MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<intptr_t>(limits.memory_per_connection), nullptr},
            {MHD_OPTION_THREAD_POOL_SIZE, static_cast<intptr_t>(limits.io_threads), nullptr},
            {MHD_OPTION_STRICT_FOR_CLIENT, 1, nullptr},
            {MHD_OPTION_NOTIFY_CONNECTION, reinterpret_cast<intptr_t>(&Daemon::on_connection), this},
            {MHD_OPTION_URI_LOG_CALLBACK, reinterpret_cast<intptr_t>(&Daemon::on_request_line), this},
            {MHD_OPTION_NOTIFY_COMPLETED, reinterpret_cast<intptr_t>(&Daemon::on_completed), this},
        };
        if (tls_) {
            options.push_back({MHD_OPTION_HTTPS_MEM_CERT, 0, const_cast<char*>(tls_->certificate.c_str())});
            options.push_back({MHD_OPTION_HTTPS_MEM_KEY, 0, const_cast<char*>(tls_->key.c_str())});
            options.push_back({MHD_OPTION_HTTPS_PRIORITIES, 0, const_cast<char*>(kTlsPriorities)});
        }
        options.push_back({MHD_OPTION_END, 0, nullptr});
        daemon_ = MHD_start_daemon(flags, 0, &Daemon::on_accept, this, &Daemon::on_access, this, MHD_OPTION_ARRAY,
                                   options.data(), MHD_OPTION_END);
        if (daemon_ == nullptr) {
            ::close(listen_socket);
            throw ToolError("cannot start the HTTP server (libmicrohttpd)");
        }
    }

    ~Daemon() {
        workers_.reset();  // the requests at work are answered, their connections resumed
        MHD_stop_daemon(daemon_);
    }

private:
    static Daemon& of(void* self) { return *static_cast<Daemon*>(self); }

    static MHD_Result on_accept(void* self, const sockaddr* address, socklen_t) {
        const std::string refusal = of(self).table_.admit(address);
        if (refusal.empty()) return MHD_YES;
        of(self).log_(address_text(address), 503, refusal);
        return MHD_NO;
    }

    static void on_connection(void* self, MHD_Connection* connection, void** context,
                              MHD_ConnectionNotificationCode code) {
        Daemon& daemon = of(self);
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            const sockaddr* address = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS)->client_addr;
            const int socket = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD)->connect_fd;
            auto* link = new Link;
            link->entry = daemon.table_.opened(socket, address);
            link->client = address_text(address);
            *context = link;
        } else if (auto* link = static_cast<Link*>(*context)) {
            daemon.answer_bytes_ -= link->sending;
            daemon.table_.closed(link->entry);
            delete link;
            *context = nullptr;
        }
    }

    static Link& link_of(MHD_Connection* connection) {
        return *static_cast<Link*>(
            MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT)->socket_context);
    }

    static void* on_request_line(void* self, const char* target, MHD_Connection* connection) {
        Link& link = link_of(connection);
        link.exchange = Exchange{};
        link.exchange.target = target;
        of(self).table_.request_started(link.entry);
        return &link;
    }

    static void on_completed(void* self, MHD_Connection* connection, void** request_context,
                             MHD_RequestTerminationCode code) {
        Daemon& daemon = of(self);
        auto* link = static_cast<Link*>(*request_context);
        if (link == nullptr) return;
        if (!link->exchange.presented) {  // the library refused it before any route saw it
            const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_HTTP_STATUS);
            if (info != nullptr && info->http_status >= 400) {
                daemon.log_(link->client, static_cast<int>(info->http_status), library_refusal(info->http_status));
            } else if (code == MHD_REQUEST_TERMINATED_TIMEOUT_REACHED) {
                daemon.log_(link->client, 408, "the request did not arrive: the client fell silent");
            }
        }
        daemon.answer_bytes_ -= link->sending;
        link->sending = 0;
        daemon.table_.request_ended(link->entry);
        *request_context = nullptr;
    }

    static MHD_Result on_access(void* self, MHD_Connection* connection, const char*, const char* method, const char*,
                                const char* upload, std::size_t* upload_size, void** request_context) {
        Daemon& daemon = of(self);
        Link& link = link_of(connection);
        Exchange& exchange = link.exchange;
        if (*request_context == nullptr) *request_context = &link;
        if (!exchange.presented) {
            exchange.presented = true;
            Request& request = exchange.request;
            request.method = method;
            read_target(exchange.target, request);
            request.remote_addr = link.client;
            MHD_get_connection_values(connection, MHD_HEADER_KIND, &add_header, &request.headers);
            if (const auto [status, reason] = daemon.framing_refusal(request); status != 0) {
                exchange.refused = true;
                daemon.log_(link.client, status, reason);
                return daemon.send(connection, daemon.refusal(status, reason));
            }
            return MHD_YES;
        }
        if (*upload_size > 0) {
            if (exchange.refused) {
                *upload_size = 0;
                return MHD_YES;
            }
            if (exchange.request.body.size() + *upload_size > daemon.limits_.body_bytes) return MHD_NO;
            exchange.request.body.append(upload, *upload_size);
            *upload_size = 0;
            return MHD_YES;
        }
        if (exchange.refused) return MHD_YES;
        if (exchange.answered) {
            // Answers waiting for slow readers are held in memory: past the
            // budget, a large one is refused rather than kept.
            const std::size_t size = exchange.response.body.size();
            if (size > kSmallAnswer && daemon.answer_bytes_ + size > daemon.limits_.answer_bytes) {
                const std::string reason = "the server holds as many answers as it may; try again in a moment";
                daemon.log_(link.client, 503, reason);
                exchange.response = daemon.refusal(503, reason);
            }
            link.sending = exchange.response.body.size();
            daemon.answer_bytes_ += link.sending;
            return daemon.send(connection, std::move(exchange.response));
        }
        // All of it is here: a worker answers it, the connection waits.
        daemon.table_.request_complete(link.entry);
        MHD_suspend_connection(connection);
        const bool taken = daemon.workers_->try_submit([&daemon, &exchange, connection] {
            exchange.response = daemon.router_.answer(exchange.request);
            exchange.answered = true;
            MHD_resume_connection(connection);
        });
        if (!taken) {
            const std::string reason = "the server has too many requests to answer; try again in a moment";
            daemon.log_(link.client, 503, reason);
            exchange.response = daemon.refusal(503, reason);
            exchange.answered = true;
            MHD_resume_connection(connection);
        }
        return MHD_YES;
    }

    // A body the routes never take: longer than the limit, or of no stated
    // length. Refused from its head, before it arrives.
    std::pair<int, std::string> framing_refusal(const Request& request) const {
        if (request.has_header("Transfer-Encoding")) {
            return {411, "a request body needs a Content-Length (no Transfer-Encoding)"};
        }
        const auto [first, end] = request.headers.equal_range("Content-Length");
        if (first == end) return {0, ""};
        const std::optional<std::uint64_t> length = number(first->second);
        for (auto at = first; at != end; ++at) {
            if (!length || number(at->second) != length) return {400, "the request's Content-Length is not one number"};
        }
        if (*length > limits_.body_bytes) {
            return {413, "the request body is longer than " + std::to_string(limits_.body_bytes / 1024) + " KB"};
        }
        return {0, ""};
    }

    Response refusal(int status, const std::string& reason) const {
        Response response;
        response.status = status;
        response.headers = router_.default_headers();
        if (status == 503) response.set_header("Retry-After", "1");
        response.set_content(nlohmann::json{{"error", {{"code", 0}, {"message", reason}}}}.dump(), "application/json");
        return response;
    }

    // Queues the answer. After an error the connection is closed: what the
    // client sent after a refused request is not read as a request.
    MHD_Result send(MHD_Connection* connection, Response response) const {
        auto* body = new std::string(std::move(response.body));
        MHD_Response* answer =
            MHD_create_response_from_buffer_with_free_callback_cls(body->size(), body->data(), &free_body, body);
        if (answer == nullptr) {
            delete body;
            return MHD_NO;
        }
        for (const auto& [name, value] : response.headers) MHD_add_response_header(answer, name.c_str(), value.c_str());
        if (response.status >= 400) MHD_add_response_header(answer, MHD_HTTP_HEADER_CONNECTION, "close");
        const MHD_Result queued = MHD_queue_response(connection, static_cast<unsigned int>(response.status), answer);
        MHD_destroy_response(answer);
        return queued;
    }

    const ServerLimits limits_;
    const Router& router_;
    const RefusalLog log_;
    const std::optional<TlsPem> tls_;
    ConnectionTable table_;
    std::atomic<std::size_t> answer_bytes_{0};  // of the answers on their way
    std::optional<WorkerPool> workers_;
    MHD_Daemon* daemon_ = nullptr;
};

HttpServer::HttpServer(const ServerLimits& limits, const Router& router, int listen_socket,
                       const std::optional<TlsPem>& tls, RefusalLog log)
    : daemon_(std::make_unique<Daemon>(limits, router, listen_socket, tls, std::move(log))) {}

HttpServer::~HttpServer() = default;

}  // namespace tolv::tool
