// tolv serve's HTTP server: cpp-httplib parses, routes and answers each
// request, but the connections are read and written here, by one thread
// that waits on all of them at once (epoll). A request goes to a worker
// only once all of it has arrived within the limits below, and the worker
// writes its answer to memory for that thread to send; so a slow or huge
// request holds no worker, and a slow reader none either.
//
// Debian's cpp-httplib (0.11) reads each connection on a thread of its
// pool with a time-out per read only: it bounds neither the number of
// header lines nor the time a request takes to arrive, and a client that
// sends a line every few seconds keeps its thread. Its parsing and routing
// stay in use: the library hands each accepted connection to
// process_and_close_socket, which this class takes over.
#pragma once

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "serve/http/request_framing.h"

namespace tolv::tool {

class TlsContext;

struct ServerLimits {
    RequestLimits request;
    // From the moment a connection may send a request (it is accepted, or
    // its last answer is sent) to the request's last byte, the TLS
    // handshake included; a kept-alive connection that sends nothing is
    // closed after it.
    std::chrono::milliseconds request_time{10'000};
    std::chrono::milliseconds answer_time{10'000};  // to send one answer
    std::size_t connections = 512;                  // open at once
    std::size_t connections_per_client = 64;        // from one address
    std::size_t workers = 16;
    std::size_t waiting_requests = 256;  // complete requests waiting for a worker
    std::size_t requests_per_connection = 100;
};

// A request the server refuses before any route sees it: the client's
// address, the HTTP status and why.
using RefusalLog = std::function<void(const std::string& client, int status, const std::string& reason)>;

class BoundedServer : public httplib::Server {
public:
    // `tls` null: plain HTTP. `headers` go with every answer, those the
    // server gives itself too (408, 411, 413, 431, 503).
    BoundedServer(const ServerLimits& limits, std::shared_ptr<const TlsContext> tls, const httplib::Headers& headers,
                  RefusalLog log);
    ~BoundedServer() override;

private:
    class Front;
    // cpp-httplib hands each accepted connection here, on its listening thread.
    bool process_and_close_socket(socket_t socket) override;

    std::unique_ptr<Front> front_;
};

}  // namespace tolv::tool
