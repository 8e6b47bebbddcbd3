// The listening socket of tolv serve, made here rather than by the HTTP
// library, so that a failure says the operating system's reason and a
// second server on the same address and port fails instead of sharing the
// port (no SO_REUSEPORT: the kernel would split the connections between
// the two, and every printer would be polled twice).
#pragma once

#include <string>

namespace tolv::tool {

// Listens on HOST (an IP address, or "localhost") and PORT with a queue of
// `backlog` connections not yet accepted; the socket is non-blocking and
// closed on exec. Throws ToolError "cannot listen on LISTEN: REASON".
int listen_on(const std::string& host, int port, const std::string& listen, int backlog);

}  // namespace tolv::tool
