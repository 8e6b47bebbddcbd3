/*
 * Serves cpp-httplib requests over a bounded set of connections. The listening thread hands each
 * accepted socket to a Front, whose single epoll thread owns every connection: it does TLS
 * handshakes, reads until a request is framed and writes answers, while a WorkerPool runs the
 * library's routing on the buffered bytes. Workers and the listening thread reach the loop only
 * through mutex-guarded lists and an eventfd wake. Limits on connections, clients, request size,
 * time and keep-alive apply before any work reaches a worker, and refusals get a short JSON answer
 * and a log line.
 */
#include "serve/http/bounded_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "serve/http/tls_context.h"
#include "serve/http/transport.h"
#include "serve/http/worker_pool.h"
#include "tool_error.h"

namespace tolv::tool {

namespace {
using Clock = std::chrono::steady_clock;

// Runs each accepted connection's hand-over at once, on the listening
// thread: the front takes it from there.
class HandOver : public httplib::TaskQueue {
public:
    // The library's per-connection task only adopts the socket, so running it inline never makes
    // the listening thread wait for a request.
    void enqueue(std::function<void()> work) override { work(); }
    // Nothing is ever queued, so there is nothing to drain.
    void shutdown() override {}
};

struct Endpoint {
    std::string address;
    int port = 0;
};

// Gives the text address and port of an IPv4 or IPv6 peer; any other family yields an empty
// address and port 0.
Endpoint endpoint_of(const sockaddr_storage& address) {
    char text[INET6_ADDRSTRLEN] = "";
    Endpoint endpoint;
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        endpoint.port = ntohs(v4.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        if (IN6_IS_ADDR_V4MAPPED(&v6.sin6_addr)) {  // an IPv4 client of a server on "::"
            inet_ntop(AF_INET, &v6.sin6_addr.s6_addr[12], text, sizeof text);
        } else {
            inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        }
        endpoint.port = ntohs(v6.sin6_port);
    }
    endpoint.address = text;
    return endpoint;
}

// One request as cpp-httplib reads it: the bytes the front has received
// (then the end of the stream, so that nothing waits for more), and the
// answer written to memory.
class RequestStream : public httplib::Stream {
public:
    RequestStream(std::string_view request, std::string& answer, const Endpoint& client, const Endpoint& local,
                  int socket)
        : request_(request), answer_(answer), client_(client), local_(local), socket_(socket) {}

    bool is_readable() const override { return position_ < request_.size(); }
    bool is_writable() const override { return true; }
    // Copies at most what remains of the request; once everything is read it returns 0.
    ssize_t read(char* buffer, std::size_t size) override {
        const std::size_t n = std::min(size, request_.size() - position_);
        std::memcpy(buffer, request_.data() + position_, n);
        position_ += n;
        return static_cast<ssize_t>(n);
    }
    // Never fails: the whole answer is kept in memory, and the loop sends it later.
    ssize_t write(const char* data, std::size_t size) override {
        answer_.append(data, size);
        return static_cast<ssize_t>(size);
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        ip = client_.address;
        port = client_.port;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        ip = local_.address;
        port = local_.port;
    }
    // The real socket is exposed, but this stream's reads and writes go to memory only.
    socket_t socket() const override { return socket_; }

private:
    // Views the connection's received buffer. The view stays valid while the worker holds the
    // connection, because the loop neither reads nor expires a working connection.
    std::string_view request_;
    std::size_t position_ = 0;
    std::string& answer_;
    const Endpoint& client_;
    const Endpoint& local_;
    int socket_;
};

// Statuses not listed here, 503 among them, read Service Unavailable.
const char* reason_phrase(int status) {
    switch (status) {
        case 400: return "Bad Request";
        case 408: return "Request Timeout";
        case 411: return "Length Required";
        case 413: return "Payload Too Large";
        case 431: return "Request Header Fields Too Large";
        default: return "Service Unavailable";
    }
}

// What a connection does now. A connection that is `working` belongs to
// its worker until the worker hands it back.
enum class Phase { handshake, reading, working, writing, closing };

// A closing connection reads (and drops) what the client still sends for
// a moment, so that the client reads the answer before the connection is
// closed (closed with unread bytes, it would reset the client's side).
constexpr auto kLingerTime = std::chrono::seconds(2);
// Past 1 MiB of dropped input, a lingering connection is closed without waiting out its time.
constexpr std::size_t kLingerBytes = 1 << 20;
}  // namespace

// Owns the loop thread, the worker pool and every accepted connection. Only the loop thread
// touches connections_ and per_client_, except that a working connection belongs to its worker
// until it comes back through answered_.
class BoundedServer::Front {
public:
    Front(BoundedServer& server, const ServerLimits& limits, std::shared_ptr<const TlsContext> tls,
          const httplib::Headers& headers, RefusalLog log)
        : server_(server), limits_(limits), tls_(std::move(tls)), headers_(headers), log_(std::move(log)) {
        // The eventfd is non-blocking and watched for input, so any thread can wake the loop by
        // writing to it; its counter merges several wakes into one read.
        epoll_ = epoll_create1(EPOLL_CLOEXEC);
        wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (epoll_ < 0 || wake_ < 0) throw ToolError(std::string("cannot wait for connections: ") + strerror(errno));
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = wake_;
        epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &event);
        // The pool exists before the loop starts, because the loop may dispatch work as soon as it
        // runs.
        workers_.emplace(limits_.workers, limits_.waiting_requests);
        loop_ = std::thread([this] { run(); });
    }

    // Stops in order: mark the stop, wake and join the loop, then end the pool so that no worker
    // still writes to a connection, and only then close the sockets.
    ~Front() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake();
        loop_.join();
        workers_.reset();  // the connections at work stay until their workers end
        // Sockets handed over but never taken by the loop are closed here too.
        for (const int socket : adopted_) ::close(socket);
        for (auto& [socket, connection] : connections_) ::close(socket);
        ::close(wake_);
        ::close(epoll_);
    }

    // A connection just accepted (on the listening thread).
    void adopt(int socket) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Once stopping, the loop takes no more hand-overs, so a socket queued now would never
            // be closed.
            if (stopping_) {
                ::close(socket);
                return;
            }
            adopted_.push_back(socket);
        }
        wake();
    }

private:
    struct Connection {
        int socket = -1;
        std::unique_ptr<Transport> transport;
        Endpoint client, local;
        // Set to handshake before first use when TLS is on.
        Phase phase = Phase::reading;
        // When the current phase runs out; ignored while working.
        Clock::time_point deadline;
        std::string received;  // not yet answered; the first request_size bytes are at work
        std::size_t request_size = 0;
        std::string answer;  // to send, from `sent` on
        std::size_t sent = 0;
        bool close_after_answer = false;
        std::size_t answered = 0;    // requests answered on this connection
        std::size_t dropped = 0;     // bytes read and dropped while closing
        std::uint32_t watching = 0;  // the epoll events asked for; 0 when not in epoll
    };

    // The write's result is ignored, because a counter that is already nonzero wakes the loop all
    // the same.
    void wake() {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wake_, &one, sizeof one);
    }

    // Each round waits for events or the nearest deadline, serves the ready sockets, then ends
    // what ran out of time; a wake that finds the server stopping ends the loop.
    void run() {
        std::array<epoll_event, 64> events{};
        for (;;) {
            const int count = epoll_wait(epoll_, events.data(), static_cast<int>(events.size()), wait_ms());
            for (int i = 0; i < count; ++i) {
                if (events[i].data.fd == wake_) {
                    if (!take_hand_overs()) return;
                    continue;
                }
                // Events for connections closed earlier in this batch find nothing and are
                // skipped.
                const auto found = connections_.find(events[i].data.fd);
                if (found != connections_.end()) go_on(*found->second);
            }
            // Runs after every round, events or not, so each deadline is met within the wait that
            // wait_ms computed.
            expire(Clock::now());
        }
    }

    // The connections accepted and the answers done since the last look;
    // false once the server stops.
    bool take_hand_overs() {
        // Draining the counter lets the next write wake the loop again; one read covers any number
        // of writes.
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t read = ::read(wake_, &count, sizeof count);
        std::vector<int> adopted;
        std::vector<Connection*> answered;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Stopping wins over pending hand-overs; the destructor closes those sockets.
            if (stopping_) return false;
            adopted.swap(adopted_);
            answered.swap(answered_);
        }
        for (const int socket : adopted) accept_connection(socket);
        for (Connection* connection : answered) {
            // Drops the answered request but keeps any pipelined bytes that followed it for the
            // next read.
            connection->received.erase(0, connection->request_size);
            connection->request_size = 0;
            connection->answered += 1;
            start_answer(*connection);
        }
        return true;
    }

    // Waits at most 1 s, less when a non-working connection's deadline is nearer, and 0 when one
    // has passed. Example: deadlines 250.3 ms and 4 s away give 251 ms.
    int wait_ms() const {
        const Clock::time_point now = Clock::now();
        auto wait = std::chrono::milliseconds(1000);
        for (const auto& [socket, connection] : connections_) {
            if (connection->phase == Phase::working) continue;
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(connection->deadline - now);
            wait = std::clamp(left, std::chrono::milliseconds(0), wait);
        }
        return static_cast<int>(wait.count());
    }

    // Refuses a connection over the total or per-client limit before any TLS work. Otherwise it
    // builds the transport and serves the connection at once, since the client may already have
    // sent its request.
    void accept_connection(int socket) {
        sockaddr_storage peer{}, own{};
        socklen_t peer_size = sizeof peer, own_size = sizeof own;
        getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &peer_size);
        getsockname(socket, reinterpret_cast<sockaddr*>(&own), &own_size);
        const Endpoint client = endpoint_of(peer);
        // Non-blocking, so no read or write stalls the loop; the refusal's send below may
        // therefore send only part of the answer, or nothing.
        fcntl(socket, F_SETFL, fcntl(socket, F_GETFL) | O_NONBLOCK);
        if (connections_.size() >= limits_.connections ||
            per_client_[client.address] >= limits_.connections_per_client) {
            const std::string why = "too many connections are open" +
                                    std::string(connections_.size() >= limits_.connections ? "" : " from this client");
            log_(client.address, 503, why);
            if (!tls_) {  // a word of why, if the socket takes it now
                const std::string answer = plain_answer(503, why);
                [[maybe_unused]] const ssize_t sent = ::send(socket, answer.data(), answer.size(), MSG_NOSIGNAL);
            }
            // The lookups above insert a zero count for an unknown client, and removing it keeps
            // per_client_ to clients with open connections.
            if (per_client_[client.address] == 0) per_client_.erase(client.address);
            ::close(socket);
            return;
        }
        auto connection = std::make_unique<Connection>();
        connection->socket = socket;
        connection->client = client;
        connection->local = endpoint_of(own);
        try {
            // When no transport can be made, the socket is closed without a word; the client is
            // not counted yet, so only an empty entry is removed.
            connection->transport = tls_ ? tls_->accept(socket) : plain_transport(socket);
        } catch (const ToolError&) {
            if (per_client_[client.address] == 0) per_client_.erase(client.address);
            ::close(socket);
            return;
        }
        // The request deadline also covers the TLS handshake.
        connection->phase = tls_ ? Phase::handshake : Phase::reading;
        connection->deadline = Clock::now() + limits_.request_time;
        // The client is counted only once the connection is kept, and close() takes the count off
        // again.
        per_client_[client.address] += 1;
        Connection& added = *connection;
        connections_[socket] = std::move(connection);
        go_on(added);
    }

    // Does what the connection can do now.
    void go_on(Connection& connection) {
        switch (connection.phase) {
            case Phase::handshake: return handshake(connection);
            case Phase::reading: return read_request(connection);
            case Phase::writing: return send_answer(connection);
            case Phase::closing: return drop_input(connection);
            case Phase::working: return;
        }
    }

    void handshake(Connection& connection) {
        const Io state = connection.transport->handshake();
        if (state == Io::done) {
            connection.phase = Phase::reading;
            return read_request(connection);
        }
        if (state == Io::want_read || state == Io::want_write) return watch(connection, state);
        close(connection);  // not TLS, or not a TLS the server speaks
    }

    // Alternates between framing and reading until a request is complete, is refused, or the
    // socket would block. Bytes already held are framed first, so a pipelined request left after
    // the last answer is served without reading.
    void read_request(Connection& connection) {
        // A complete or refused request is decided within these bytes.
        const std::size_t most = limits_.request.head_bytes + limits_.request.body_bytes + 4;
        std::array<char, 16384> buffer{};
        bool news = true;        // bytes that may change the verdict
        bool head_done = false;  // only the body is still arriving
        for (;;) {
            if (news) {
                const RequestFraming framing = frame_request(connection.received, limits_.request);
                head_done = framing.head_size > 0;
                if (framing.verdict == RequestFraming::Verdict::complete) {
                    connection.request_size = framing.size;
                    return dispatch(connection);
                }
                if (framing.verdict == RequestFraming::Verdict::refused) {
                    return refuse(connection, framing.status, framing.reason);
                }
            }
            // Reached only when framing has decided neither way at the cap.
            if (connection.received.size() >= most) {
                return refuse(connection, 431, "the request is longer than the server reads");
            }
            const IoResult result =
                connection.transport->read(buffer.data(), std::min(buffer.size(), most - connection.received.size()));
            if (result.state == Io::want_read || result.state == Io::want_write) return watch(connection, result.state);
            if (result.state != Io::done) return close(connection);  // the client went away
            const std::string_view got(buffer.data(), result.bytes);
            // Framing looks for line ends and counts lines: while the head
            // arrives, it is asked again when a line ends or the head grows
            // past its limit, not for every byte a slow client sends.
            news = head_done || got.find('\n') != std::string_view::npos ||
                   connection.received.size() + got.size() > limits_.request.head_bytes;
            connection.received.append(got);
        }
    }

    // Leaves epoll before the hand-off, so no event for this socket reaches the loop while the
    // worker owns the connection.
    void dispatch(Connection& connection) {
        unwatch(connection);
        connection.phase = Phase::working;
        // When the pool does not take the work, the request gets a 503 and the connection closes
        // after it.
        if (!workers_->try_submit([this, &connection] { work(connection); })) {
            connection.phase = Phase::reading;
            refuse(connection, 503, "the server is busy; try again in a moment");
        }
    }

    // On a worker: cpp-httplib reads the request, routes it, and writes the
    // answer to memory.
    void work(Connection& connection) {
        // Example: with requests_per_connection 100, the request that arrives with answered 99 is
        // the last, and the library is told to close after it.
        const bool last = connection.answered + 1 >= limits_.requests_per_connection;
        bool client_closes = false;
        bool done = false;
        try {
            RequestStream stream(std::string_view(connection.received).substr(0, connection.request_size),
                                 connection.answer, connection.client, connection.local, connection.socket);
            done = server_.process_request(stream, last, client_closes, nullptr);
        } catch (const std::exception&) {  // no memory: the connection is closed without an answer
            connection.answer.clear();
        }
        // Closes after this answer when it is the connection's last, when the client asked to
        // close, or when the library did not finish the request.
        connection.close_after_answer = last || client_closes || !done;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // This list is the only way back to the loop; after the push the worker leaves the
            // connection alone.
            answered_.push_back(&connection);
        }
        wake();
    }

    // Logs the refusal, answers with a plain JSON error, and always closes after it, whatever the
    // phase.
    void refuse(Connection& connection, int status, const std::string& reason) {
        log_(connection.client.address, status, reason);
        connection.answer = plain_answer(status, reason);
        connection.close_after_answer = true;
        start_answer(connection);
    }

    // Built by hand because refusals happen on the loop, with no worker. The answer carries the
    // default headers and Connection: close, adds Retry-After: 1 for a 503, and has a body like
    // {"error":{"code":0,"message":"..."}}.
    std::string plain_answer(int status, const std::string& reason) const {
        const std::string body = nlohmann::json{{"error", {{"code", 0}, {"message", reason}}}}.dump();
        std::string answer = "HTTP/1.1 " + std::to_string(status) + " " + reason_phrase(status) + "\r\n";
        for (const auto& [name, value] : headers_) answer += name + ": " + value + "\r\n";
        if (status == 503) answer += "Retry-After: 1\r\n";
        answer +=
            "Connection: close\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
            "\r\n\r\n" + body;
        return answer;
    }

    // Each answer gets its own deadline from now and starts sending from byte 0.
    void start_answer(Connection& connection) {
        connection.phase = Phase::writing;
        connection.sent = 0;
        connection.deadline = Clock::now() + limits_.answer_time;
        send_answer(connection);
    }

    // Writes until the answer is out or the transport would block; a blocked write resumes from
    // sent on the next event. A kept-alive connection then goes straight back to reading with a
    // fresh request deadline.
    void send_answer(Connection& connection) {
        while (connection.sent < connection.answer.size()) {
            const IoResult result = connection.transport->write(connection.answer.data() + connection.sent,
                                                                connection.answer.size() - connection.sent);
            if (result.state == Io::want_read || result.state == Io::want_write) return watch(connection, result.state);
            if (result.state != Io::done) return close(connection);
            connection.sent += result.bytes;
        }
        connection.answer.clear();
        connection.sent = 0;
        if (connection.close_after_answer) return start_closing(connection);
        // Kept alive: the next request may be here already.
        connection.phase = Phase::reading;
        connection.deadline = Clock::now() + limits_.request_time;
        read_request(connection);
    }

    // Ends the sending side at both the TLS and the TCP level so the client sees the answer end,
    // then lingers for up to kLingerTime reading input.
    void start_closing(Connection& connection) {
        connection.transport->close_write();
        ::shutdown(connection.socket, SHUT_WR);
        connection.phase = Phase::closing;
        connection.deadline = Clock::now() + kLingerTime;
        drop_input(connection);
    }

    void drop_input(Connection& connection) {
        std::array<char, 16384> buffer{};
        for (;;) {
            const IoResult result = connection.transport->read(buffer.data(), buffer.size());
            if (result.state == Io::want_read || result.state == Io::want_write) return watch(connection, result.state);
            connection.dropped += result.bytes;
            // Closes on end of input, on an error, or once more than kLingerBytes have been
            // dropped; expire covers a client that sends nothing.
            if (result.state != Io::done || connection.dropped > kLingerBytes) return close(connection);
        }
    }

    // Ends what ran out of time: a request that is still arriving is
    // answered 408, anything else closed.
    void expire(Clock::time_point now) {
        std::vector<Connection*> late;
        for (const auto& [socket, connection] : connections_) {
            // The late connections are collected first because refuse and close may erase from
            // connections_ during the walk.
            if (connection->phase != Phase::working && now >= connection->deadline) late.push_back(connection.get());
        }
        for (Connection* connection : late) {
            // A reading connection with nothing received is an idle keep-alive or a silent client,
            // and it is closed without an answer.
            if (connection->phase == Phase::reading && !connection->received.empty()) {
                const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limits_.request_time).count();
                refuse(*connection, 408, "the request did not arrive within " + std::to_string(seconds) + " s");
            } else {
                close(*connection);
            }
        }
    }

    // Asks epoll for exactly one direction: EPOLLOUT when the transport wants to write, EPOLLIN
    // otherwise, since a TLS read may need a write and the reverse. It skips the system call when
    // nothing changes.
    void watch(Connection& connection, Io wait) {
        const std::uint32_t events = wait == Io::want_write ? EPOLLOUT : EPOLLIN;
        if (connection.watching == events) return;
        epoll_event event{};
        event.events = events;
        event.data.fd = connection.socket;
        epoll_ctl(epoll_, connection.watching == 0 ? EPOLL_CTL_ADD : EPOLL_CTL_MOD, connection.socket, &event);
        connection.watching = events;
    }

    void unwatch(Connection& connection) {
        if (connection.watching != 0) epoll_ctl(epoll_, EPOLL_CTL_DEL, connection.socket, nullptr);
        connection.watching = 0;
    }

    // The socket number is kept first because erasing destroys the Connection that holds it.
    void close(Connection& connection) {
        unwatch(connection);
        const int socket = connection.socket;
        // Uncounts the client and drops its entry at zero.
        if (--per_client_[connection.client.address] == 0) per_client_.erase(connection.client.address);
        connections_.erase(socket);  // ends its TLS before the socket closes
        ::close(socket);
    }

    BoundedServer& server_;
    const ServerLimits limits_;
    const std::shared_ptr<const TlsContext> tls_;
    const httplib::Headers headers_;
    const RefusalLog log_;
    int epoll_ = -1;
    int wake_ = -1;
    // Optional, so the destructor can end the pool before the sockets close.
    std::optional<WorkerPool> workers_;
    std::thread loop_;

    // The loop's own.
    std::unordered_map<int, std::unique_ptr<Connection>> connections_;
    // Open connections per client address, checked against connections_per_client on accept.
    std::map<std::string, std::size_t> per_client_;

    // Handed to the loop by the listening thread and the workers.
    std::mutex mutex_;
    std::vector<int> adopted_;
    std::vector<Connection*> answered_;
    // Once set, adopt closes new sockets itself, and the loop exits at its next wake.
    bool stopping_ = false;
};

BoundedServer::BoundedServer(const ServerLimits& limits, std::shared_ptr<const TlsContext> tls,
                             const httplib::Headers& headers, RefusalLog log) {
    // Each accepted connection's task only adopts the socket, so the Front serves every
    // connection.
    new_task_queue = [] { return new HandOver; };
    set_default_headers(headers);
    // What the library says of keep-alive in its answers.
    set_keep_alive_max_count(limits.requests_per_connection);
    // Truncated to whole seconds, so a request_time of 2500 ms is announced as 2.
    set_keep_alive_timeout(std::chrono::duration_cast<std::chrono::seconds>(limits.request_time).count());
    front_ = std::make_unique<Front>(*this, limits, std::move(tls), headers, std::move(log));
}

BoundedServer::~BoundedServer() = default;

// The Front owns the socket from here on and is the one that closes it.
bool BoundedServer::process_and_close_socket(socket_t socket) {
    front_->adopt(socket);
    return true;
}

}  // namespace tolv::tool
