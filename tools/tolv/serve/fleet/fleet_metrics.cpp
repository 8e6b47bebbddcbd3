/*
 * Builds the /metrics text from scratch on each call: a fresh registry takes the fleet's printer
 * count, cycle count and last cycle duration, then each polled printer's series through
 * PrinterMetrics, and is serialized whole.
 */
#include "serve/fleet/fleet_metrics.h"

#include <prometheus/counter.h>
#include <prometheus/gauge.h>
#include <prometheus/registry.h>
#include <prometheus/text_serializer.h>

#include "serve/fleet/printer_metrics.h"

namespace tolv::tool {

std::string fleet_metrics(const FleetSnapshot& snapshot) {
    prometheus::Registry registry;
    prometheus::BuildGauge()
        .Name("tolv_printers")
        .Help("Printers in the fleet: named and discovered.")
        .Register(registry)
        .Add({})
        .Set(static_cast<double>(snapshot.printers.size()));
    // The registry is new on each call, so one increment by the cycle number makes the counter
    // equal that number.
    prometheus::BuildCounter()
        .Name("tolv_poll_cycles_total")
        .Help("Poll cycles begun since the server started.")
        .Register(registry)
        .Add({})
        .Increment(static_cast<double>(snapshot.cycle.number));
    // A last_seconds of 0 leaves this series out rather than reporting a cycle that took no time.
    if (snapshot.cycle.last_seconds > 0) {
        prometheus::BuildGauge()
            .Name("tolv_poll_cycle_duration_seconds")
            .Help("How long the last complete poll cycle of the fleet took.")
            .Register(registry)
            .Add({})
            .Set(snapshot.cycle.last_seconds);
    }

    PrinterMetrics printers(registry);
    for (const FleetPrinter& printer : snapshot.printers) {
        // The answer time goes along only when the printer has answered at least once; the last
        // answer pointer may be null.
        if (!printer.last) continue;  // not polled yet
        printers.add(printer.address, *printer.last,
                     printer.last_answer ? std::optional(printer.last_answered) : std::nullopt,
                     printer.last_answer.get());
    }
    return prometheus::TextSerializer().Serialize(registry.Collect());
}

}  // namespace tolv::tool
