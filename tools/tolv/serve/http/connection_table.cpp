/*
 * Tracks every open connection under one mutex. admit decides whether a new one fits, cutting the
 * longest-idle one to make room; opened and closed add and remove entries; the request_ calls move
 * an entry through idle, arriving and working. A watcher thread shuts down any connection idle or
 * arriving for longer than request_time.
 */
#include "serve/http/connection_table.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

namespace tolv::tool {

namespace {
// An IPv4-mapped IPv6 address (an IPv4 client of a server on "::") as the
// IPv4 address it is.
bool mapped_ipv4(const sockaddr* address, in_addr& v4) {
    // An IPv4 address is taken as it is; for IPv6 only a mapped one (::ffff:a.b.c.d) qualifies,
    // its last four bytes being the IPv4 address.
    if (address->sa_family == AF_INET) {
        v4 = reinterpret_cast<const sockaddr_in*>(address)->sin_addr;
        return true;
    }
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
    if (address->sa_family != AF_INET6 || !IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr)) return false;
    std::memcpy(&v4, &v6->sin6_addr.s6_addr[12], sizeof v4);
    return true;
}
}  // namespace

std::string address_text(const sockaddr* address) {
    char text[INET6_ADDRSTRLEN] = "";
    in_addr v4{};
    if (mapped_ipv4(address, v4)) {
        inet_ntop(AF_INET, &v4, text, sizeof text);
    } else if (address->sa_family == AF_INET6) {
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text, sizeof text);
    }
    return text;
}

std::string network_of(const sockaddr* address) {
    char text[INET6_ADDRSTRLEN] = "";
    in_addr v4{};
    if (mapped_ipv4(address, v4)) {
        v4.s_addr &= htonl(0xffffff00);
        inet_ntop(AF_INET, &v4, text, sizeof text);
        return std::string(text) + "/24";
    }
    // Any other family gets "", so all such clients share one network.
    if (address->sa_family != AF_INET6) return "";
    in6_addr v6 = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
    // Zeroes the last eight bytes, keeping the 64-bit prefix: 2001:db8:1:2:a::1 becomes
    // 2001:db8:1:2::/64.
    std::memset(&v6.s6_addr[8], 0, 8);
    inet_ntop(AF_INET6, &v6, text, sizeof text);
    return std::string(text) + "/64";
}

ConnectionTable::ConnectionTable(const ConnectionLimits& limits, LateLog late)
    : limits_(limits), late_(std::move(late)), watcher_([this] { watch(); }) {}

ConnectionTable::~ConnectionTable() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    watcher_.join();
}

std::string ConnectionTable::admit(const sockaddr* address) {
    const std::string network = network_of(address);
    std::lock_guard<std::mutex> lock(mutex_);
    const auto in_network = per_network_.find(network);
    // Cutting an idle connection of the full network also lowers open_, so the table check below
    // then passes without a second cut; with nothing idle, the reason is returned.
    if (in_network != per_network_.end() && in_network->second >= limits_.per_network && !cut_idlest(&network)) {
        return "too many connections are open from " + network;
    }
    if (open_ >= limits_.connections && !cut_idlest(nullptr)) return "too many connections are open";
    return "";
}

ConnectionTable::Connection* ConnectionTable::opened(int socket, const sockaddr* address) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A list keeps each entry's address fixed while others come and go, so the returned pointer
    // stays valid until closed, which erases through `at` without a search.
    Connection& connection = connections_.emplace_back();
    connection.at = std::prev(connections_.end());
    connection.socket = socket;
    connection.address = address_text(address);
    connection.network = network_of(address);
    connection.since = Clock::now();
    open_ += 1;
    per_network_[connection.network] += 1;
    return &connection;
}

void ConnectionTable::closed(Connection* connection) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A cut connection was already uncounted by cut; counting it down again would undercount.
    if (!connection->cut) {
        open_ -= 1;
        if (--per_network_[connection->network] == 0) per_network_.erase(connection->network);
    }
    connections_.erase(connection->at);
}

void ConnectionTable::request_started(Connection* connection) {
    std::lock_guard<std::mutex> lock(mutex_);
    connection->phase = Phase::arriving;
}

void ConnectionTable::request_complete(Connection* connection) {
    std::lock_guard<std::mutex> lock(mutex_);
    connection->phase = Phase::working;
}

void ConnectionTable::request_ended(Connection* connection) {
    std::lock_guard<std::mutex> lock(mutex_);
    connection->phase = Phase::idle;
    // The request_time clock restarts when the answer is sent, so time spent working is never
    // charged to the client.
    connection->since = Clock::now();
}

// Under the lock.
bool ConnectionTable::cut_idlest(const std::string* network) {
    Connection* idlest = nullptr;
    for (Connection& connection : connections_) {
        // Only idle connections are candidates: one mid-request or being worked on is never cut to
        // make room.
        if (connection.cut || connection.phase != Phase::idle) continue;
        if (network != nullptr && connection.network != *network) continue;
        if (idlest == nullptr || connection.since < idlest->since) idlest = &connection;
    }
    if (idlest == nullptr) return false;
    cut(*idlest);
    return true;
}

// Under the lock.
void ConnectionTable::cut(Connection& connection) {
    ::shutdown(connection.socket, SHUT_RDWR);
    // The entry stays in the list, marked, so watch and cut_idlest skip it, until the library
    // closes the socket and calls closed.
    connection.cut = true;
    open_ -= 1;
    if (--per_network_[connection.network] == 0) per_network_.erase(connection.network);
}

void ConnectionTable::watch() {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limits_.request_time).count();
    // Whole seconds, truncated: 10'000 ms reads "10 s".
    const std::string late = "the request did not arrive within " + std::to_string(seconds) + " s";
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        // The destructor's notify ends the wait early; otherwise a late connection is found up to
        // about 250 ms past its deadline.
        wake_.wait_for(lock, std::chrono::milliseconds(250));
        const Clock::time_point now = Clock::now();
        for (Connection& connection : connections_) {
            if (connection.cut || connection.phase == Phase::working || now - connection.since < limits_.request_time) {
                continue;
            }
            // An idle kept-alive connection past its time is cut without a log line; only one
            // whose request had begun is reported.
            if (connection.phase == Phase::arriving) late_(connection.address, late);
            cut(connection);
        }
    }
}

}  // namespace tolv::tool
