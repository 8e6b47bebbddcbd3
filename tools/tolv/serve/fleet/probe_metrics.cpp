/*
 * Builds a throwaway registry for one probe: two gauges for success and duration, then the
 * printer's own series through PrinterMetrics. It serializes all of it to Prometheus text.
 */
#include "serve/fleet/probe_metrics.h"

#include <prometheus/gauge.h>
#include <prometheus/registry.h>
#include <prometheus/text_serializer.h>

#include "serve/fleet/printer_metrics.h"

namespace tolv::tool {

std::string probe_metrics(const std::string& address, const PrinterPoll& poll, WallClock::time_point when) {
    prometheus::Registry registry;
    prometheus::BuildGauge()
        .Name("tolv_probe_success")
        .Help("1 when the printer probed answered, else 0.")
        .Register(registry)
        .Add({})
        .Set(poll.answered ? 1 : 0);
    prometheus::BuildGauge()
        .Name("tolv_probe_duration_seconds")
        .Help("How long the probe of the printer took.")
        .Register(registry)
        .Add({})
        .Set(poll.seconds);
    // The answer's time is passed only when the printer answered; an unanswered probe gets none.
    PrinterMetrics(registry).add(address, poll, poll.answered ? std::optional(when) : std::nullopt);
    return prometheus::TextSerializer().Serialize(registry.Collect());
}

}  // namespace tolv::tool
