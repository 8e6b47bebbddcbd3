/*
 * Reads a secret-bearing file only after checks on the open descriptor itself: it must be a
 * regular file, owned by the effective user or root, with no group or other permission bits, and
 * within the size limit. Every check uses fstat on the same descriptor that is then read. OpenFile
 * closes that descriptor on every way out, including each throw.
 */
#include "serve/private_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "serve/fleet/unreadable_file.h"
#include "tool_error.h"

namespace tolv::tool {

namespace {
// The name of a user, or its number when it has none.
std::string user_name(uid_t uid) {
    const passwd* entry = getpwuid(uid);
    // getpwuid gives null for a uid with no passwd entry, and the number is shown instead.
    return entry != nullptr ? entry->pw_name : std::to_string(uid);
}

// Owns one descriptor. Copying is deleted so that the descriptor is closed exactly once.
class OpenFile {
public:
    explicit OpenFile(int fd) : fd_(fd) {}
    ~OpenFile() {
        // A failed open leaves -1, which is not closed.
        if (fd_ >= 0) close(fd_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};
}  // namespace

std::string read_private_file(const std::string& path, std::size_t most_bytes) {
    // O_NONBLOCK: a FIFO put in its place must not hold the server.
    const OpenFile file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    // errno is used straight after open, before any other call can change it.
    if (file.fd() < 0) throw ToolError(path + ": cannot be read: " + why_unreadable(path, errno));
    struct stat status {};
    if (fstat(file.fd(), &status) != 0) throw ToolError(path + ": cannot be read (" + std::strerror(errno) + ")");
    if (!S_ISREG(status.st_mode)) throw ToolError(path + ": not a file");
    const uid_t self = geteuid();
    // Root is accepted as owner as well as the effective user, so a root-owned file with mode 0600
    // passes.
    if (status.st_uid != self && status.st_uid != 0) {
        throw ToolError(path + ": owned by " + user_name(status.st_uid) + "; only " + user_name(self) +
                        " (who runs the server) or root may own it, as another user could change it: chown " +
                        user_name(self) + " " + path);
    }
    // The 077 mask covers the group and other bits, so 0600 passes and 0640 fails. The message
    // prints the full 07777 mode, for example "0640".
    if ((status.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
        throw ToolError(path + ": its group or others have access to it (mode " + mode +
                        "); let only its owner read it: chmod 600 " + path);
    }
    // An oversized file is refused before anything is read.
    if (static_cast<std::size_t>(status.st_size) > most_bytes) {
        throw ToolError(path + ": " + std::to_string(status.st_size) + " bytes; at most " +
                        std::to_string(most_bytes) + " are read");
    }
    std::string text;
    char buffer[65536];
    while (true) {
        const ssize_t got = read(file.fd(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw ToolError(path + ": cannot be read (" + std::strerror(errno) + ")");
        if (got == 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
        // A file that grows past the limit after fstat still stops here. A file of exactly
        // most_bytes passes.
        if (text.size() > most_bytes) throw ToolError(path + ": longer than " + std::to_string(most_bytes) + " bytes");
    }
    return text;
}

}  // namespace tolv::tool
