/*
 * A plain-text Transport over the socket using recv and send. Each call is retried after a signal,
 * EAGAIN or EWOULDBLOCK becomes the wait it needs, and any other error becomes failed.
 */
#include "serve/http/transport.h"

#include <sys/socket.h>

#include <cerrno>

namespace tolv::tool {

namespace {
Io waiting_or_failed(Io wait) { return errno == EAGAIN || errno == EWOULDBLOCK ? wait : Io::failed; }

class PlainTransport : public Transport {
public:
    explicit PlainTransport(int socket) : socket_(socket) {}

    IoResult read(char* buffer, std::size_t size) override {
        ssize_t n;
        do n = ::recv(socket_, buffer, size, 0);
        while (n < 0 && errno == EINTR);
        if (n > 0) return {Io::done, static_cast<std::size_t>(n)};
        // recv returning 0 is the client's orderly close.
        return {n == 0 ? Io::closed : waiting_or_failed(Io::want_read)};
    }

    IoResult write(const char* data, std::size_t size) override {
        ssize_t n;
        // MSG_NOSIGNAL turns a write to a closed peer into EPIPE instead of SIGPIPE.
        do n = ::send(socket_, data, size, MSG_NOSIGNAL);
        while (n < 0 && errno == EINTR);
        if (n >= 0) return {Io::done, static_cast<std::size_t>(n)};
        return {waiting_or_failed(Io::want_write)};
    }

private:
    int socket_;
};
}  // namespace

std::unique_ptr<Transport> plain_transport(int socket) { return std::make_unique<PlainTransport>(socket); }

}  // namespace tolv::tool
