// The server's log, on standard output beside the fleet's poll lines: a
// line for every cancel (who asked, which printer and job, the result)
// and for every refused request. What a client sent is escaped, so that a
// request cannot write lines of its own into the log.
//
//   refused 192.0.2.7: GET /api/find: 403 the page token is missing or wrong
//   cancel by 127.0.0.1: job J1 on 127.0.0.2: cancelled
#pragma once

#include <string>

namespace tolv::tool {

// `request` is what was asked ("GET /api/find"), or empty when the request
// was refused before it could be read.
void log_refusal(const std::string& client, const std::string& request, int status, const std::string& reason);

// `result`: "cancelled", or why not.
void log_cancel(const std::string& client, const std::string& printer, const std::string& job,
                const std::string& result);

}  // namespace tolv::tool
