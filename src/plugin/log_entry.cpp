// The plug-in library's entry for a host that configures its logging.
#include "log/log_manager.h"
#include "tolvprobe/log.h"

extern "C" ILogManager* tolvprobe_log_manager(void) { return tolv::log::log_manager(); }
