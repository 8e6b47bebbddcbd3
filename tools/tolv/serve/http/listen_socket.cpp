#include "serve/http/listen_socket.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tool_error.h"

namespace tolv::tool {

int listen_on(const std::string& host, int port, const std::string& listen, int backlog) {
    const std::string where = "cannot listen on " + listen + ": ";
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (const int error = getaddrinfo(host.empty() ? nullptr : host.c_str(), service.c_str(), &hints, &found)) {
        throw ToolError(where + gai_strerror(error));
    }
    const addrinfo address = *found;
    int socket = ::socket(address.ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    int error = socket < 0 ? errno : 0;
    if (socket >= 0) {
        // SO_REUSEADDR lets a restarted server listen while connections of the
        // last one are in TIME_WAIT; on Linux it never lets two servers listen
        // on one port (SO_REUSEPORT would).
        const int on = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (address.ai_family == AF_INET6) {
            const int v6_only = host == "::" ? 0 : 1;  // "::" takes IPv4 clients too
            setsockopt(socket, IPPROTO_IPV6, IPV6_V6ONLY, &v6_only, sizeof v6_only);
        }
        if (::bind(socket, address.ai_addr, address.ai_addrlen) != 0 || ::listen(socket, backlog) != 0) {
            error = errno;
            ::close(socket);
        }
    }
    freeaddrinfo(found);
    if (error != 0) throw ToolError(where + std::strerror(error));
    return socket;
}

}  // namespace tolv::tool
