// The connections of tolv serve's HTTP server, for the bounds the HTTP
// library has no option for: a whole request must arrive within a time
// (the library's time-out counts silence only, so a client that sends a
// byte every few seconds would keep its connection for ever), and a full
// table makes room by closing the connection that has waited longest for
// a next request, rather than refusing everyone new. Besides the table's
// own size, one network (an IPv4 /24, an IPv6 /64: the addresses one
// attacker easily has) may hold only a part of it. The library keeps the
// limit per address itself.
//
// A connection is closed here by shutting its socket down: the library
// sees the end of the stream and closes it as it closes any other.
#pragma once

#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace tolv::tool {

struct ConnectionLimits {
    std::size_t connections = 512;
    std::size_t per_network = 256;  // from one /24 or /64
    // From the moment a connection may send a request (it is accepted,
    // or its last answer is sent) to the request's last byte, the TLS
    // handshake included; a kept-alive connection that sends nothing is
    // closed after it too.
    std::chrono::milliseconds request_time{10'000};
};

// The client's address as text, an IPv4-mapped IPv6 address as IPv4; and
// its network, the /24 or /64 it belongs to.
std::string address_text(const sockaddr* address);
std::string network_of(const sockaddr* address);

class ConnectionTable {
public:
    using Clock = std::chrono::steady_clock;
    struct Connection;
    // A connection cut because its request came too slowly: the client's
    // address and why, for the log.
    using LateLog = std::function<void(const std::string& client, const std::string& reason)>;

    ConnectionTable(const ConnectionLimits& limits, LateLog late);
    ~ConnectionTable();
    ConnectionTable(const ConnectionTable&) = delete;
    ConnectionTable& operator=(const ConnectionTable&) = delete;

    // Whether a connection from `address` may come in, once room is made
    // (by closing the longest-idle connection of the table, or of its
    // network when that is full); "" when it may, else why not.
    std::string admit(const sockaddr* address);

    Connection* opened(int socket, const sockaddr* address);
    void closed(Connection* connection);
    // Its request line has arrived.
    void request_started(Connection* connection);
    // All of the request has arrived: the server works on it and answers.
    void request_complete(Connection* connection);
    // Its answer is sent (or the request ended otherwise): it may send the next.
    void request_ended(Connection* connection);

private:
    enum class Phase { idle, arriving, working };
    void watch();
    bool cut_idlest(const std::string* network);
    void cut(Connection& connection);

    const ConnectionLimits limits_;
    const LateLog late_;
    std::mutex mutex_;
    std::list<Connection> connections_;
    std::size_t open_ = 0;  // not cut
    std::map<std::string, std::size_t> per_network_;
    bool stopping_ = false;
    std::condition_variable wake_;
    std::thread watcher_;
};

struct ConnectionTable::Connection {
    int socket = -1;
    std::string address, network;
    Phase phase = Phase::idle;
    Clock::time_point since;  // of the phase idle or arriving: when the connection could send its request
    bool cut = false;
    std::list<Connection>::iterator at;
};

}  // namespace tolv::tool
