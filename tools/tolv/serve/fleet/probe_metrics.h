// GET /probe: one printer read now, in the Prometheus text format: its
// series as /metrics has them for a printer of the fleet
// (printer_metrics.h), and whether the probe reached the printer and how
// long it took, as Prometheus' multi-target exporters answer a probe:
//
//   tolv_probe_success 1                the printer answered
//   tolv_probe_duration_seconds 0.084   the probe's reading took this long
#pragma once

#include <string>

#include "serve/fleet/fleet_roster.h"

namespace tolv::tool {

// `poll` is the printer's at `address`, which ended at `when`.
std::string probe_metrics(const std::string& address, const PrinterPoll& poll, WallClock::time_point when);

}  // namespace tolv::tool
