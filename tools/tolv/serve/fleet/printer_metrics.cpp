/*
 * Turns one printer's poll into Prometheus series. The constructor registers the families in a
 * registry, and add fills them from a poll, taking labels from the report with the printer's texts
 * escaped. A printer that did not answer gets only its up, duration and last-answer series, plus
 * info from its last answered poll. For one that answered, most sections are written only when the
 * poll has them, and supplies and trays get names unique within the printer.
 */
#include "serve/fleet/printer_metrics.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "reading/printer_report.h"
#include "serve/fleet/uptime_wraps.h"
#include "reading/supply_reading.h"
#include "reading/text_escape.h"

namespace tolv::tool {

using nlohmann::json;
using prometheus::Labels;

namespace {
prometheus::Family<prometheus::Gauge>& gauge(prometheus::Registry& registry, const char* name, const char* help) {
    return prometheus::BuildGauge().Name(name).Help(help).Register(registry);
}

// A counter family whose value is set from the printer's own counter (the
// registry is made anew for every scrape).
prometheus::Family<prometheus::Counter>& counter(prometheus::Registry& registry, const char* name, const char* help) {
    return prometheus::BuildCounter().Name(name).Help(help).Register(registry);
}

// The report with every text of the printer escaped as the terminal shows
// it: a label value holds no control or format character (U+202E would
// reorder what a dashboard shows around it).
json escaped_texts(const json& value) {
    // Strings become escape_text's form, and numbers, booleans and null pass unchanged. Arrays and
    // objects are copied and walked recursively, so texts nested deep in the report, such as an
    // alert's, are escaped too.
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
    // Tries name, then "name (2)", "name (3)" and so on until the set takes one. add makes a fresh
    // UniqueNames for supplies and another for trays, so names are unique only within one
    // printer's supplies or within its trays.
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

// The only caller checks that capacity is above zero first. For example, 250 of 500 gives 0.5.
double ratio(std::int32_t level, std::int32_t capacity) { return static_cast<double>(level) / capacity; }

const char* const kStates[] = {"other", "unknown", "idle", "printing", "warming up"};
}  // namespace

// Members are initialised in their declaration order in the header, so that order, not this
// list's, fixes the order in which the 20 families are registered.
PrinterMetrics::PrinterMetrics(prometheus::Registry& r)
    : up_(gauge(r, "tolv_printer_up", "1 when the printer answered its last poll, else 0.")),
      duration_(gauge(r, "tolv_printer_poll_duration_seconds", "How long the printer's last poll took.")),
      last_answer_(gauge(r, "tolv_printer_last_answer_timestamp_seconds",
                         "When the printer last answered a poll (Unix time).")),
      info_(gauge(r, "tolv_printer_info",
                  "The printer's name, model, location, serial number and firmware; the value is 1.")),
      boot_(gauge(r, "tolv_printer_boot_timestamp_seconds",
                  "When the printer's agent last started (Unix time, from sysUpTime at its last answer).")),
      life_count_(counter(r, "tolv_printer_marker_life_count_total",
                          "Pages (or the marker's unit) a marker has printed in its life (prtMarkerLifeCount).")),
      power_on_count_(counter(r, "tolv_printer_marker_power_on_count_total",
                              "What a marker has printed since the printer was last switched on "
                              "(prtMarkerPowerOnCount).")),
      supply_state_(gauge(r, "tolv_printer_supply_state",
                          "1 for the state a supply is in (ok, low, empty, unknown, some remaining, "
                          "not applicable; a receptacle: ok, almost full, full, some space left).")),
      fill_ratio_(gauge(r, "tolv_printer_receptacle_fill_ratio",
                        "How full a receptacle that fills is (a waste toner or waste ink box), from 0 to 1.")),
      alert_(gauge(r, "tolv_printer_alert", "Active alerts by severity, the part of the printer and the code in words.")),
      status_(gauge(r, "tolv_printer_status",
                    "The printer's state (hrPrinterStatus): 1 for the state it is in, 0 for the others.")),
      detected_(gauge(r, "tolv_printer_detected_error",
                      "1 when the printer reports the error (hrPrinterDetectedErrorState), else 0.")),
      supply_ratio_(gauge(r, "tolv_printer_supply_level_ratio",
                          "A supply's level as a fraction of its capacity (only where both are known).")),
      supply_known_(gauge(r, "tolv_printer_supply_level_known",
                          "1 when the printer gives the supply's level and capacity, else 0.")),
      tray_level_(gauge(r, "tolv_printer_input_tray_level",
                        "An input tray's level in the tray's own unit (prtInputCurrentLevel; -2 unknown, "
                        "-3 some remaining).")),
      tray_capacity_(gauge(r, "tolv_printer_input_tray_capacity",
                           "An input tray's capacity in the tray's own unit (prtInputMaxCapacity).")),
      tray_ratio_(gauge(r, "tolv_printer_input_tray_level_ratio",
                        "An input tray's level as a fraction of its capacity (only where both are known).")),
      alerts_(gauge(r, "tolv_printer_alerts", "The printer's active alerts (prtAlertTable) by severity.")),
      read_errors_(gauge(r, "tolv_printer_read_errors",
                         "1 when a section of the printer's last poll could not be read (the printer "
                         "answered, but refused or failed it), else 0.")),
      jobs_(gauge(r, "tolv_printer_jobs", "Jobs in the printer's job table (the supported model only).")) {}

void PrinterMetrics::add_info(const std::string& address, const PrinterPoll& answer) {
    // Without the system group there is nothing to name the printer by, so no info series is
    // written.
    if (!answer.has("system")) return;
    const json report = escaped_texts(answer.report());
    const json& system = report["system"];
    info_.Add({{"printer", address},
               {"name", system["name"]},
               {"model", report["model"]},
               {"location", system["location"]},
               {"serial", system["serialNumber"]},
               {"firmware", system["firmware"]},
               {"reading", report["reading"]}})
        .Set(1);
}

void PrinterMetrics::add(const std::string& address, const PrinterPoll& poll,
                         std::optional<WallClock::time_point> last_answered, const PrinterPoll* last_answer) {
    const Labels who = {{"printer", address}};
    up_.Add(who).Set(poll.answered ? 1 : 0);
    duration_.Add(who).Set(poll.seconds);
    if (last_answered) last_answer_.Add(who).Set(seconds_since_epoch(*last_answered));
    if (!poll.answered) {
        // Returning here keeps a silent printer's older levels and states out of the scrape. Only
        // info carries over, and only when the given last poll did answer.
        if (last_answer != nullptr && last_answer->answered) add_info(address, *last_answer);
        return;
    }

    // A section that failed has no series but its read error.
    for (const auto& [section, why] : poll.sections) {
        // Every section the poll tried gets a series: 0 when its failure text is empty, 1 when
        // that text says why the section failed.
        read_errors_.Add({{"printer", address}, {"section", section}}).Set(why.empty() ? 0 : 1);
    }
    const json report = escaped_texts(poll.report());
    add_info(address, poll);
    if (poll.has("system")) {
        // Whole seconds: the time of a poll moves it by less than that. The
        // uptime counts on over its wraps (every 497 days of sysUpTime).
        if (last_answered) {
            // Boot time is the last answer's time minus the uptime unwrapped by poll.uptime_wraps.
            // Answered at 1000000.4 with 3600.2 s up and no wraps, it gives round(996400.2) =
            // 996400.
            boot_.Add(who).Set(std::round(seconds_since_epoch(*last_answered) -
                                          unwrapped_uptime(report["system"]["upTimeSeconds"].get<double>(),
                                                           poll.uptime_wraps)));
        }
    }
    if (poll.has("markers")) {
        for (const json& marker : report["markers"]) {
            const Labels labels = {
                {"printer", address}, {"marker", marker["marker"].dump()}, {"unit", marker["unitText"]}};
            // Incrementing a counter that starts at 0 by the printer's count sets it to that
            // count. A count that is not a number writes no series.
            if (marker["lifeCount"].is_number()) life_count_.Add(labels).Increment(marker["lifeCount"]);
            if (marker["powerOnCount"].is_number()) power_on_count_.Add(labels).Increment(marker["powerOnCount"]);
        }
    }
    if (poll.has("state")) {
        const std::string state = report["state"]["statusText"];
        // There is one series per state in kStates: 1 for the state statusText names and 0 for the
        // rest. A state outside kStates leaves all of them at 0.
        for (const char* name : kStates) status_.Add({{"printer", address}, {"status", name}}).Set(state == name);
        const json& errors = report["state"]["errors"];
        // Decoding all bits set yields every error name once per process. Each name gets a series,
        // 1 when the printer's errors list holds it.
        static const std::vector<std::string> every_error = error_names({0xFF, 0xFF, 0xFF, 0xFF});
        for (const std::string& name : every_error) {
            const bool set = std::find(errors.begin(), errors.end(), name) != errors.end();
            detected_.Add({{"printer", address}, {"error", name}}).Set(set ? 1 : 0);
        }
    }

    UniqueNames supply_name;
    // There is no has() check here: a failed supplies section is null in the report, and iterating
    // a null json visits nothing.
    for (const json& supply : report["supplies"]) {
        const Labels labels = {
            {"printer", address}, {"supply", supply_name(supply["description"])}, {"type", supply["typeText"]}};
        // What is left of a supply that is consumed, how full a receptacle
        // is: never one read as the other.
        const SupplyReading reading = read_supply(supply["class"], supply["level"], supply["maxCapacity"]);
        // read_supply gives a fraction only when level and capacity are known. A receptacle's
        // fraction goes to the fill ratio, any other to the supply ratio.
        supply_known_.Add(labels).Set(reading.fraction ? 1 : 0);
        if (reading.fraction) (reading.receptacle ? fill_ratio_ : supply_ratio_).Add(labels).Set(*reading.fraction);
        Labels with_state = labels;
        with_state["state"] = supply["state"];
        supply_state_.Add(with_state).Set(1);
    }

    UniqueNames tray_name;
    for (const json& tray : report["inputTrays"]) {
        const std::string name = tray["name"].get<std::string>().empty() ? tray["description"] : tray["name"];
        const Labels labels = {{"printer", address}, {"tray", tray_name(name)}};
        const std::int32_t level = tray["currentLevel"], capacity = tray["maxCapacity"];
        // Level and capacity are written even when negative, so -2 and -3 reach the scrape. The
        // ratio is written only for a real count over a capacity above zero.
        tray_level_.Add(labels).Set(level);
        tray_capacity_.Add(labels).Set(capacity);
        if (level >= 0 && capacity > 0) tray_ratio_.Add(labels).Set(ratio(level, capacity));
    }

    if (poll.has("alerts")) {
        // The three severities start at 0 so each always has a series. Any other severityText adds
        // its own entry.
        std::map<std::string, int> by_severity = {{"critical", 0}, {"warning", 0}, {"other", 0}};
        for (const json& alert : report["alerts"]) by_severity[alert["severityText"]] += 1;
        for (const auto& [severity, count] : by_severity) {
            alerts_.Add({{"printer", address}, {"severity", severity}}).Set(count);
        }
        // Bounded labels only: the words of numbers, never the printer's free text.
        std::map<Labels, int> by_kind;
        // Counts alerts per combination of severity, group and code words, so two alerts alike in
        // all three make one series of value 2.
        for (const json& a : report["alerts"]) {
            by_kind[{{"printer", address},
                     {"severity", a["severityText"]},
                     {"group", a["groupText"]},
                     {"code", a["codeText"]}}] += 1;
        }
        for (const auto& [labels, count] : by_kind) alert_.Add(labels).Set(count);
    }
    // Jobs are written only when this poll read them. With standard reading the report's jobs is
    // null, and no jobs section is kept.
    if (poll.has("jobs")) jobs_.Add(who).Set(report["jobs"].get<double>());
}

}  // namespace tolv::tool
