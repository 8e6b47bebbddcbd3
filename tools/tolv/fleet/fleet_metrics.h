// GET /metrics: the fleet's last poll in the Prometheus text format. The
// metrics are named and documented in the README ("Metrics"); a printer
// that did not answer its last poll has tolv_printer_up 0 and none of the
// levels it gave before (they would be stale); one that answered has
// tolv_printer_read_errors per section, and no series of a section that
// failed.
#pragma once

#include <string>

#include "fleet/fleet_poller.h"

namespace tolv::tool {

std::string fleet_metrics(const FleetSnapshot& snapshot);

}  // namespace tolv::tool
