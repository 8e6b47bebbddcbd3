// A failure the tool reports to its user in one line, with the result code
// of the library when there is one.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace tolv::tool {

class ToolError : public std::runtime_error {
public:
    explicit ToolError(const std::string& message, std::int32_t code = 0)
        : std::runtime_error(message), code_(code) {}
    std::int32_t code() const { return code_; }

private:
    std::int32_t code_;
};

}  // namespace tolv::tool
