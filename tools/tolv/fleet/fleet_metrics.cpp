/*
 * Renders a fleet snapshot as Prometheus text exposition. Each call builds a fresh registry in a
 * Metrics and registers the fleet-wide series and the per-printer families. It then walks the
 * printers: one not yet polled is skipped, and one that did not answer gets only its up, duration
 * and last-answer series. One that answered gets series from its last poll's report, for the
 * sections the poll holds. Label texts come from a copy of the report with every string escaped,
 * and UniqueNames keeps supply and tray labels apart within one printer.
 */
#include "fleet/fleet_metrics.h"

#include <prometheus/counter.h>
#include <prometheus/gauge.h>
#include <prometheus/registry.h>
#include <prometheus/text_serializer.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "printer_report.h"
#include "supply_reading.h"
#include "text_escape.h"

namespace tolv::tool {

using nlohmann::json;
using prometheus::Family;
using prometheus::Gauge;
using prometheus::Labels;

namespace {
class Metrics {
public:
    // Registers a gauge family in this call's registry; a later Add with the same labels returns
    // that family's existing series.
    Family<Gauge>& gauge(const char* name, const char* help) {
        return prometheus::BuildGauge().Name(name).Help(help).Register(registry_);
    }
    // Collects every family registered so far and serializes them in the text exposition format.
    std::string text() const { return prometheus::TextSerializer().Serialize(registry_.Collect()); }
    prometheus::Registry& registry() { return registry_; }

private:
    prometheus::Registry registry_;
};

// The report with every text of the printer escaped as the terminal shows
// it: a label value holds no control or format character (U+202E would
// reorder what a dashboard shows around it).
json escaped_texts(const json& value) {
    // Strings are escaped; numbers, booleans and null pass unchanged; objects and arrays are
    // copied with each element escaped in turn, and object keys stay as they are.
    if (value.is_string()) return escape_text(value.get<std::string>());
    if (!value.is_structured()) return value;
    json copy = value;
    for (auto& item : copy.items()) item.value() = escaped_texts(item.value());
    return copy;
}

// Two rows a printer names alike still need series of their own: the
// second "Tray" becomes "Tray (2)", or "Tray (3)" when the printer already
// has a "Tray (2)".
class UniqueNames {
public:
    // Traced: Tray, Tray, Tray give Tray, Tray (2), Tray (3). Tray (2), Tray, Tray give Tray (2),
    // Tray, Tray (3), because the third tries Tray, then Tray (2), and finds both taken.
    std::string operator()(const std::string& name) {
        std::string unique = name;
        for (int n = 2; !taken_.insert(unique).second; ++n) unique = name + " (" + std::to_string(n) + ")";
        return unique;
    }

private:
    std::set<std::string> taken_;
};

double seconds_since_epoch(WallClock::time_point when) {
    return std::chrono::duration<double>(when.time_since_epoch()).count();
}

// No zero check: its one caller passes only a capacity above 0, e.g. a level of 250 out of 500
// gives 0.5.
double ratio(std::int32_t level, std::int32_t capacity) { return static_cast<double>(level) / capacity; }

// A counter family whose value is set from the printer's own counter (the
// registry is made anew for every scrape).
Family<prometheus::Counter>& counter(prometheus::Registry& registry, const char* name, const char* help) {
    return prometheus::BuildCounter().Name(name).Help(help).Register(registry);
}
}  // namespace

std::string fleet_metrics(const FleetSnapshot& snapshot) {
    Metrics m;
    m.gauge("tolv_printers", "Printers in the fleet: named and discovered.")
        .Add({})
        .Set(static_cast<double>(snapshot.printers.size()));
    // Incremented once by the cycle number on a registry new to this call, so the counter reads
    // exactly snapshot.cycle.number.
    prometheus::BuildCounter()
        .Name("tolv_poll_cycles_total")
        .Help("Poll cycles begun since the server started.")
        .Register(m.registry())
        .Add({})
        .Increment(static_cast<double>(snapshot.cycle.number));
    // Left out while last_seconds is zero, so no duration of 0 shows before a cycle has a measured
    // length.
    if (snapshot.cycle.last_seconds > 0) {
        m.gauge("tolv_poll_cycle_duration_seconds", "How long the last complete poll cycle of the fleet took.")
            .Add({})
            .Set(snapshot.cycle.last_seconds);
    }

    auto& up = m.gauge("tolv_printer_up", "1 when the printer answered its last poll, else 0.");
    auto& duration = m.gauge("tolv_printer_poll_duration_seconds", "How long the printer's last poll took.");
    auto& last_answer = m.gauge("tolv_printer_last_answer_timestamp_seconds",
                                "When the printer last answered a poll (Unix time).");
    auto& info = m.gauge("tolv_printer_info",
                         "The printer's name, model, location, serial number and firmware; the value is 1.");
    auto& boot = m.gauge("tolv_printer_boot_timestamp_seconds",
                         "When the printer's agent last started (Unix time, from sysUpTime at its last answer).");
    auto& life_count = counter(m.registry(), "tolv_printer_marker_life_count_total",
                               "Pages (or the marker's unit) a marker has printed in its life (prtMarkerLifeCount).");
    auto& power_on_count = counter(m.registry(), "tolv_printer_marker_power_on_count_total",
                                   "What a marker has printed since the printer was last switched on "
                                   "(prtMarkerPowerOnCount).");
    auto& supply_state = m.gauge("tolv_printer_supply_state",
                                 "1 for the state a supply is in (ok, low, empty, unknown, some remaining, "
                                 "not applicable; a receptacle: ok, almost full, full, some space left).");
    auto& fill_ratio = m.gauge("tolv_printer_receptacle_fill_ratio",
                               "How full a receptacle that fills is (a waste toner or waste ink box), from 0 to 1.");
    auto& alert = m.gauge("tolv_printer_alert",
                          "Active alerts by severity, the part of the printer and the code in words.");
    auto& status = m.gauge("tolv_printer_status",
                           "The printer's state (hrPrinterStatus): 1 for the state it is in, 0 for the others.");
    auto& detected = m.gauge("tolv_printer_detected_error",
                             "1 when the printer reports the error (hrPrinterDetectedErrorState), else 0.");
    auto& supply_ratio = m.gauge("tolv_printer_supply_level_ratio",
                                 "A supply's level as a fraction of its capacity (only where both are known).");
    auto& supply_known = m.gauge("tolv_printer_supply_level_known",
                                 "1 when the printer gives the supply's level and capacity, else 0.");
    auto& tray_level = m.gauge("tolv_printer_input_tray_level",
                               "An input tray's level in the tray's own unit (prtInputCurrentLevel; -2 unknown, "
                               "-3 some remaining).");
    auto& tray_capacity = m.gauge("tolv_printer_input_tray_capacity",
                                  "An input tray's capacity in the tray's own unit (prtInputMaxCapacity).");
    auto& tray_ratio = m.gauge("tolv_printer_input_tray_level_ratio",
                               "An input tray's level as a fraction of its capacity (only where both are known).");
    auto& alerts = m.gauge("tolv_printer_alerts", "The printer's active alerts (prtAlertTable) by severity.");
    auto& read_errors = m.gauge("tolv_printer_read_errors",
                                "1 when a section of the printer's last poll could not be read (the printer "
                                "answered, but refused or failed it), else 0.");
    auto& jobs = m.gauge("tolv_printer_jobs", "Jobs in the printer's job table (the supported model only).");

    static const char* const kStates[] = {"other", "unknown", "idle", "printing", "warming up"};
    // Four bytes of 0xFF passed to error_names give the names the loop below checks, so each of
    // them gets an explicit 0 or 1 per printer.
    const std::vector<std::string> every_error = error_names({0xFF, 0xFF, 0xFF, 0xFF});

    for (const FleetPrinter& printer : snapshot.printers) {
        if (!printer.last) continue;  // not polled yet
        const Labels who = {{"printer", printer.address}};
        up.Add(who).Set(printer.last->answered ? 1 : 0);
        duration.Add(who).Set(printer.last->seconds);
        // Set from last_answered whenever last_answer holds, even when this poll went unanswered,
        // so the time of the earlier answer stays visible.
        if (printer.last_answer) last_answer.Add(who).Set(seconds_since_epoch(printer.last_answered));
        // An unanswered poll stops here: no read errors, info, counters or levels for it.
        if (!printer.last->answered) continue;

        // A section that failed has no series but its read error.
        const PrinterPoll& poll = *printer.last;
        for (const auto& [section, why] : poll.sections) {
            // 1 when the section's reason text is non-empty, 0 when it is empty.
            read_errors.Add({{"printer", printer.address}, {"section", section}}).Set(why.empty() ? 0 : 1);
        }
        // Labels below come from this escaped copy; poll.has still asks the poll itself which
        // sections it holds.
        const json report = escaped_texts(poll.report);
        if (poll.has("system")) {
            const json& system = report["system"];
            // info's value is always 1, and the identity texts are its labels. The boot time below
            // subtracts upTimeSeconds from the last answer: answered at 1000.4 s after 400 s up
            // gives 600.
            info.Add({{"printer", printer.address},
                      {"name", system["name"]},
                      {"model", report["model"]},
                      {"location", system["location"]},
                      {"serial", system["serialNumber"]},
                      {"firmware", system["firmware"]},
                      {"reading", report["reading"]}})
                .Set(1);
            // Whole seconds: the time of a poll moves it by less than that.
            boot.Add(who).Set(std::round(seconds_since_epoch(printer.last_answered) -
                                         system["upTimeSeconds"].get<double>()));
        }
        if (poll.has("markers")) {
            for (const json& marker : report["markers"]) {
                // The marker label is the JSON dump of the marker field, so a number 1 becomes
                // "1".
                const Labels labels = {{"printer", printer.address},
                                       {"marker", marker["marker"].dump()},
                                       {"unit", marker["unitText"]}};
                // Each counter is incremented once from zero by the printer's own count, so it
                // reads that count; a count that is not a number gives no series.
                if (marker["lifeCount"].is_number()) life_count.Add(labels).Increment(marker["lifeCount"]);
                if (marker["powerOnCount"].is_number()) power_on_count.Add(labels).Increment(marker["powerOnCount"]);
            }
        }
        if (poll.has("state")) {
            const std::string state = report["state"]["statusText"];
            for (const char* name : kStates) {
                // Set(state == name) gives 1 for the one matching name of the five and 0 for the
                // rest; a statusText outside them leaves all five at 0.
                status.Add({{"printer", printer.address}, {"status", name}}).Set(state == name);
            }
            const json& errors = report["state"]["errors"];
            for (const std::string& name : every_error) {
                // An error counts as set when its name appears in the report's errors array.
                const bool set = std::find(errors.begin(), errors.end(), name) != errors.end();
                detected.Add({{"printer", printer.address}, {"error", name}}).Set(set ? 1 : 0);
            }
        }

        // A new UniqueNames for each printer numbers duplicate descriptions within that printer
        // only; the printer label already separates equal names on two printers.
        UniqueNames supply_name;
        for (const json& supply : report["supplies"]) {
            const Labels labels = {{"printer", printer.address},
                                   {"supply", supply_name(supply["description"])},
                                   {"type", supply["typeText"]}};
            // What is left of a supply that is consumed, how full a
            // receptacle is: never one read as the other.
            const SupplyReading reading = read_supply(supply["class"], supply["level"], supply["maxCapacity"]);
            // 1 when read_supply gives a fraction, else 0; with a fraction, receptacle picks the
            // fill ratio or the level ratio, never both.
            supply_known.Add(labels).Set(reading.fraction ? 1 : 0);
            if (reading.fraction) (reading.receptacle ? fill_ratio : supply_ratio).Add(labels).Set(*reading.fraction);
            Labels with_state = labels;
            // The state goes only into supply_state's labels: one series with value 1 for the
            // state the supply is in.
            with_state["state"] = supply["state"];
            supply_state.Add(with_state).Set(1);
        }

        UniqueNames tray_name;
        for (const json& tray : report["inputTrays"]) {
            // An empty tray name falls back to the description before UniqueNames numbers it.
            const std::string name = tray["name"].get<std::string>().empty() ? tray["description"] : tray["name"];
            const Labels labels = {{"printer", printer.address}, {"tray", tray_name(name)}};
            const std::int32_t level = tray["currentLevel"], capacity = tray["maxCapacity"];
            tray_level.Add(labels).Set(level);
            tray_capacity.Add(labels).Set(capacity);
            // Level and capacity are exported as read. The ratio is set only when the level is 0
            // or more and the capacity above 0, so levels of -2 and -3 get none; 120 of 250 gives
            // 0.48.
            if (level >= 0 && capacity > 0) tray_ratio.Add(labels).Set(ratio(level, capacity));
        }

        if (poll.has("alerts")) {
            // The three severities start at 0, so each has a series even with no alerts; any other
            // severityText adds a key of its own.
            std::map<std::string, int> by_severity = {{"critical", 0}, {"warning", 0}, {"other", 0}};
            for (const json& alert : report["alerts"]) by_severity[alert["severityText"]] += 1;
            for (const auto& [severity, count] : by_severity) {
                alerts.Add({{"printer", printer.address}, {"severity", severity}}).Set(count);
            }
            // Bounded labels only: the words of numbers, never the printer's free text.
            std::map<Labels, int> by_kind;
            // Alerts with the same severity, group and code text share one series, so two such
            // alerts give a value of 2.
            for (const json& a : report["alerts"]) {
                by_kind[{{"printer", printer.address},
                         {"severity", a["severityText"]},
                         {"group", a["groupText"]},
                         {"code", a["codeText"]}}] += 1;
            }
            for (const auto& [labels, count] : by_kind) alert.Add(labels).Set(count);
        }
        // The job count as the report gives it, read as a double.
        if (poll.has("jobs")) jobs.Add(who).Set(report["jobs"].get<double>());
    }
    return m.text();
}

}  // namespace tolv::tool
