// Why a file could not be read, in words an administrator can act on: the
// system's reason, and when access was denied, who owns the file, its
// mode, and who tolv runs as (a service user often cannot read a file
// root made with mode 0600).
#pragma once

#include <string>

namespace tolv::tool {

// The system's reason for `error` (an errno) and, for a denied access,
// " (owned by USER:GROUP, mode 0600; tolv runs as USER)".
std::string why_unreadable(const std::string& path, int error);

}  // namespace tolv::tool
