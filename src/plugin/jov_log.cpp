/*
 * Gives the plug-in one "JOV" logger, built on first use, and a helper that logs a failed call's
 * result code at Error and returns that code, so a caller can return it in one statement.
 */
#include "plugin/jov_log.h"

namespace tolv::plugin {

log::ModuleLogger& jov_logger() {
    static log::ModuleLogger logger("JOV");
    return logger;
}

std::int32_t log_failure(const char* call, std::int32_t code) {
    jov_logger().log(log_level::kError, "%s: result %d", call, code);
    return code;
}

}  // namespace tolv::plugin
