// Where a request ends in the bytes a connection has received, and
// whether it stays within the limits: the head (request line and headers)
// ends at its first empty line, and the body after it is as long as its
// Content-Length says. Requests are judged before anything else reads
// them, so that a huge one is refused while it is still arriving.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tolv::tool {

struct RequestLimits {
    std::size_t head_bytes = 16 * 1024;  // the request line and the headers
    std::size_t header_lines = 100;
    std::size_t body_bytes = 16 * 1024;
};

struct RequestFraming {
    enum class Verdict { incomplete, complete, refused };
    Verdict verdict = Verdict::incomplete;
    std::size_t head_size = 0;  // once the head is complete: its bytes, the empty line included
    std::size_t size = 0;       // complete: the request's bytes, its head and body
    int status = 0;             // refused: 400, 411, 413 or 431
    std::string reason;         // refused: why, in a sentence for the client and the log
};

RequestFraming frame_request(std::string_view received, const RequestLimits& limits);

}  // namespace tolv::tool
