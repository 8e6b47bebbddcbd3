// The plug-in's log session "JOV": one Error line per failed call, naming
// the call and its result code.
#pragma once

#include <cstdint>

#include "log/module_logger.h"

namespace tolv::plugin {

log::ModuleLogger& jov_logger();

// Logs "<call>: result <code>" at Error and returns the code.
std::int32_t log_failure(const char* call, std::int32_t code);

}  // namespace tolv::plugin
