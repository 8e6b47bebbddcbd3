/*
 * Starts from strerror's text. For a denied access on a path that stat can still see, it appends
 * the owner, the group, the permission bits and the effective user.
 */
#include "serve/fleet/unreadable_file.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tolv::tool {

namespace {
std::string user_name(uid_t uid) {
    const passwd* user = getpwuid(uid);
    // An id with no entry prints as its number, e.g. "1001".
    return user != nullptr ? user->pw_name : std::to_string(uid);
}

std::string group_name(gid_t gid) {
    const group* found = getgrgid(gid);
    return found != nullptr ? found->gr_name : std::to_string(gid);
}
}  // namespace

std::string why_unreadable(const std::string& path, int error) {
    std::string message = std::strerror(error);
    struct stat status {};
    if ((error == EACCES || error == EPERM) && stat(path.c_str(), &status) == 0) {
        char mode[8];
        // Keeps only the permission, setuid, setgid and sticky bits in four octal digits, so a
        // regular file of mode 0100600 prints 0600.
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
        message += " (owned by " + user_name(status.st_uid) + ":" + group_name(status.st_gid) + ", mode " + mode +
                   "; tolv runs as " + user_name(geteuid()) + ")";
    }
    return message;
}

}  // namespace tolv::tool
