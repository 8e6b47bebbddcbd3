#include "serve.h"

#include "tool_error.h"

namespace tolv::tool {

void run_server(const std::string&, const SnmpOptions&, const FindRequest&) {
    throw ToolError("serve is not built yet");
}

}  // namespace tolv::tool
