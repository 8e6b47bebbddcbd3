// GET /metrics: the fleet's last poll in the Prometheus text format: a few
// series of the fleet itself, and each printer's (printer_metrics.h).
#pragma once

#include <string>

#include "serve/fleet/fleet_poller.h"

namespace tolv::tool {

std::string fleet_metrics(const FleetSnapshot& snapshot);

}  // namespace tolv::tool
