// A connection's bytes through a non-blocking socket, in plain text or
// through TLS: each call does what it can now and says what it waits for.
#pragma once

#include <cstddef>
#include <memory>

namespace tolv::tool {

enum class Io { done, want_read, want_write, closed, failed };

struct IoResult {
    Io state = Io::done;
    std::size_t bytes = 0;  // done: how many were read or written
};

class Transport {
public:
    virtual ~Transport() = default;
    // Completes the TLS handshake; a plain connection has none.
    virtual Io handshake() { return Io::done; }
    virtual IoResult read(char* buffer, std::size_t size) = 0;
    virtual IoResult write(const char* data, std::size_t size) = 0;
    // Tells the client that no more comes, where the protocol has a word
    // for it (TLS close_notify).
    virtual void close_write() {}
};

// The socket stays the caller's to close.
std::unique_ptr<Transport> plain_transport(int socket);

}  // namespace tolv::tool
