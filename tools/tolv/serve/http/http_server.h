// tolv serve's HTTP server on GNU libmicrohttpd, a server library made to
// be embedded and exposed: it reads and writes every connection on a few
// threads of its own (epoll), and bounds the connections, those of one
// address, a connection's silence and its memory (the request's head must
// fit in it). A request goes to a worker of ours only once all of it has
// arrived (its connection suspended meanwhile), so a slow or huge request
// holds no worker, and a slow reader none either. No ranges and no
// compression: an answer is sent as the route wrote it.
//
// Beside the library: connection_table.h (the time for a whole request,
// room made in a full table, the limit per network), the refusals of
// bodies the routes never take (longer than a limit, or of no stated
// length), and a budget of memory for the answers on their way.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "serve/http/connection_table.h"
#include "serve/http/router.h"
#include "serve/http/tls_pem.h"

namespace tolv::tool {

struct ServerLimits {
    ConnectionLimits table;
    std::size_t connections_per_client = 64;  // from one address
    std::size_t body_bytes = 16 * 1024;
    // A connection's memory: the request's head and the buffers to read
    // and write with.
    std::size_t memory_per_connection = 32 * 1024;
    std::chrono::seconds silence{10};  // a connection that neither sends nor takes bytes is closed
    std::size_t io_threads = 2;
    std::size_t workers = 16;
    std::size_t waiting_requests = 256;  // complete requests waiting for a worker
    // The answers on their way to clients (slow readers hold theirs): a
    // large answer past it is refused (503).
    std::size_t answer_bytes = 48 * 1024 * 1024;
};

// A request the server refuses before any route sees it: the client's
// address, the HTTP status and why.
using RefusalLog = std::function<void(const std::string& client, int status, const std::string& reason)>;

class HttpServer {
public:
    // Serves on `listen_socket` (listen_socket.h; closed with the server)
    // until destroyed; `tls` empty: plain HTTP. Throws ToolError when the
    // library cannot start.
    HttpServer(const ServerLimits& limits, const Router& router, int listen_socket, const std::optional<TlsPem>& tls,
               RefusalLog log);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

private:
    class Daemon;
    std::unique_ptr<Daemon> daemon_;
};

}  // namespace tolv::tool
