// A file that holds secrets, or says where they go (--fleet FILE,
// --cancel-secret FILE, --probe-token-file FILE), read only when no one but
// the server's user could have written it or may read it: a regular file,
// owned by the user running the server or root, with no access for its
// group or others (chmod 600, as ssh asks of a private key). Checked on the
// open file itself, so that a file swapped in between is not read.
#pragma once

#include <cstddef>
#include <string>

namespace tolv::tool {

// The file's text, at most `most_bytes`; throws ToolError ("PATH: ...", for
// the caller to say which file it is)
// when it cannot be read, is not a regular file, is owned by another user,
// is open to its group or others, or is longer.
std::string read_private_file(const std::string& path, std::size_t most_bytes);

}  // namespace tolv::tool
