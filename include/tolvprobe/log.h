// How a host configures the printer plug-in's logging: the plug-in's own
// log manager (the plug-in logs on the session "JOV"; the SNMP layers below
// it on "snmp" and "socket"). See tolvcomm/log.h for the interfaces.
//
//     ILogManager* manager = tolvprobe_log_manager();
//     ILogSession* all = manager->get_session("All", nullptr);
//     all->set_level_mask(log_level::kError);
//     all->add_output(manager->get_output("stdout", "console"));
#pragma once

#include "tolvcomm/log.h"

extern "C" TOLV_API ILogManager* tolvprobe_log_manager(void);
