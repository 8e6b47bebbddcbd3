// One printer's series in the Prometheus text format, as /metrics shows
// each printer of the fleet and /probe the one it reads. The metrics are
// named and documented in the README ("Metrics"); a printer that did not
// answer its last poll has tolv_printer_up 0 and none of the levels it
// gave before (they would be stale), but keeps its name (tolv_printer_info);
// one that answered has
// tolv_printer_read_errors per section, and no series of a section that
// failed.
#pragma once

#include <prometheus/counter.h>
#include <prometheus/family.h>
#include <prometheus/gauge.h>
#include <prometheus/registry.h>

#include <optional>
#include <string>

#include "serve/fleet/fleet_roster.h"

namespace tolv::tool {

class PrinterMetrics {
public:
    // Registers every family of a printer's series in `registry` (which
    // must outlive this), in the order they are written.
    explicit PrinterMetrics(prometheus::Registry& registry);

    // Adds the series of the printer at `address` from its last poll;
    // `last_answered` is when it last answered a poll, if it ever did (the
    // time of `last` when that one answered). A printer that did not
    // answer keeps its tolv_printer_info from `last_answer` (its last poll
    // that it answered), so that an alert on it still names the printer.
    void add(const std::string& address, const PrinterPoll& last,
             std::optional<WallClock::time_point> last_answered, const PrinterPoll* last_answer = nullptr);

private:
    // tolv_printer_info from a poll that read the system group.
    void add_info(const std::string& address, const PrinterPoll& answer);
    using Gauges = prometheus::Family<prometheus::Gauge>;
    using Counters = prometheus::Family<prometheus::Counter>;
    Gauges& up_;
    Gauges& duration_;
    Gauges& last_answer_;
    Gauges& info_;
    Gauges& boot_;
    Counters& life_count_;
    Counters& power_on_count_;
    Gauges& supply_state_;
    Gauges& fill_ratio_;
    Gauges& alert_;
    Gauges& status_;
    Gauges& detected_;
    Gauges& supply_ratio_;
    Gauges& supply_known_;
    Gauges& tray_level_;
    Gauges& tray_capacity_;
    Gauges& tray_ratio_;
    Gauges& alerts_;
    Gauges& read_errors_;
    Gauges& jobs_;
};

}  // namespace tolv::tool
