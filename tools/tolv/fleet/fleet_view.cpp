/*
 * Turns a poll snapshot into the JSON of the fleet page. row_of builds one row per printer from
 * its latest poll and its latest answered poll. Helpers condense supplies, trays and alerts into
 * the few fields the page shows, and attention_of grades the row. fleet_view then sorts the rows
 * by that grade and adds the cycle's progress. All ages are measured against the snapshot's own
 * time, so the rows agree with each other.
 */
#include "fleet/fleet_view.h"

#include <algorithm>
#include <functional>
#include <set>

namespace tolv::tool {

using nlohmann::json;

namespace {
// Errors that stop the printer, as hrPrinterDetectedErrorState names them.
const std::set<std::string> kStoppingErrors = {
    "no paper",   "no toner",           "door open",          "jammed",
    "offline",    "service requested",  "input tray missing", "output tray missing",
    "marker supply missing", "output full",
};

json lowest_toner(const json& supplies) {
    json lowest = nullptr;
    for (const json& supply : supplies) {
        if (!is_marking_supply(supply["type"]) || supply["percent"].is_null()) continue;
        // Strict < keeps the first of equal levels; if no marking supply gives a percent, the
        // result stays null.
        if (lowest.is_null() || supply["percent"] < lowest["percent"]) {
            lowest = {{"description", supply["description"]}, {"percent", supply["percent"]}};
        }
    }
    return lowest;
}

json low_trays(const json& trays) {
    json low = json::array();
    for (const json& tray : trays) {
        const std::string name = tray["name"].get<std::string>().empty() ? tray["description"] : tray["name"];
        // A tray at level 0 is reported as empty whatever its percent; otherwise a percent of 10
        // is low ("low (10%)") and 11 is not.
        if (tray["currentLevel"] == 0) {
            low.push_back({{"name", name}, {"words", "empty"}});
        } else if (!tray["percent"].is_null() && tray["percent"] <= kLowPercent) {
            low.push_back({{"name", name}, {"words", "low (" + std::to_string(tray["percent"].get<int>()) + "%)"}});
        }
    }
    return low;
}

json alert_counts(const json& alerts) {
    json counts = {{"critical", 0}, {"warning", 0}, {"other", 0}};
    for (const json& alert : alerts) {
        // Counts are keyed by the alert's severity text, starting from zero for the three known
        // ones.
        json& count = counts[alert["severityText"].get<std::string>()];
        count = count.get<int>() + 1;
    }
    return counts;
}

// Null counts, errors and trays (a section not read) count as none here;
// the failed section itself makes a warning.
const char* attention_of(const json& row) {
    const json& alerts = row["alerts"];
    const json& errors = row["errors"];
    const json& toner = row["lowestToner"];
    bool stopped = !alerts.is_null() && alerts["critical"] > 0;
    for (const json& error : errors) stopped = stopped || kStoppingErrors.count(error) != 0;
    // A marking supply at 0% stops the printer even when no alert or error says so.
    if (!toner.is_null() && toner["percent"] == 0) stopped = true;
    if (stopped) return "critical";
    const bool warned = (!alerts.is_null() && alerts["warning"] > 0) || !errors.empty() ||
                        !row["lowTrays"].empty() || (!toner.is_null() && toner["percent"] <= kLowPercent) ||
                        !row["failedSections"].empty();
    return warned ? "warning" : "ok";
}

int rank_of(const json& row) {
    static const char* const kOrder[] = {"unreachable", "critical", "warning", "waiting", "ok"};
    const std::string attention = row["attention"];
    // An attention not in kOrder gets rank 5 and sorts after ok.
    return static_cast<int>(std::find(std::begin(kOrder), std::end(kOrder), attention) - std::begin(kOrder));
}

json seconds_since(WallClock::time_point then, WallClock::time_point now) {
    // A default time_point marks a printer that never answered and is shown as null; a clock set
    // back would give a negative age, which is clamped to 0.
    if (then == WallClock::time_point{}) return nullptr;
    return std::max(0.0, std::chrono::duration<double>(now - then).count());
}

json row_of(const FleetPrinter& printer, WallClock::time_point now) {
    json row = {{"address", printer.address},
                {"named", printer.named},
                {"answered", printer.last && printer.last->answered},
                {"error", printer.last ? printer.last->error : ""},
                {"lastAnswerSeconds", seconds_since(printer.last_answered, now)},
                {"pollSeconds", printer.last ? json(printer.last->seconds) : json(nullptr)}};
    row["failedSections"] = json::object();
    if (printer.last_answer) {
        const PrinterPoll& answer = *printer.last_answer;
        const json& report = answer.report;
        // What a section gives, or null when the printer did not give it.
        const auto from = [&answer](const char* section, const std::function<json()>& value) {
            // The reader runs only when answer.has(section) is true, so a section that was not
            // given yields null instead of reading a missing key.
            return answer.has(section) ? value() : json(nullptr);
        };
        for (const char* key : {"model", "reading", "jobs"}) row[key] = report[key];
        row["name"] = from("system", [&] { return report["system"]["name"]; });
        row["location"] = from("system", [&] { return report["system"]["location"]; });
        row["statusText"] = from("state", [&] { return report["state"]["statusText"]; });
        row["errors"] = from("state", [&] { return report["state"]["errors"]; });
        row["lowestToner"] = from("supplies", [&] { return lowest_toner(report["supplies"]); });
        row["lowTrays"] = from("inputTrays", [&] { return low_trays(report["inputTrays"]); });
        row["alerts"] = from("alerts", [&] { return alert_counts(report["alerts"]); });
        for (const auto& [section, why] : answer.sections) {
            // Only sections with a non-empty reason count as failures; an empty string marks a
            // section that was read.
            if (!why.empty()) row["failedSections"][section] = why;
        }
    } else {
        // Never answered: placeholder values keep every row's keys the same, and the attention set
        // below is then waiting or unreachable, never derived from these.
        for (const char* key : {"name", "model", "location", "reading", "statusText"}) row[key] = "";
        row["jobs"] = row["lowestToner"] = nullptr;
        row["errors"] = row["lowTrays"] = json::array();
        row["alerts"] = {{"critical", 0}, {"warning", 0}, {"other", 0}};
    }
    if (!printer.last) {
        row["attention"] = "waiting";
    } else if (!printer.last->answered) {
        row["attention"] = "unreachable";
    } else {
        row["attention"] = attention_of(row);
    }
    return row;
}
}  // namespace

bool is_marking_supply(int type) { return type == 3 || type == 5 || type == 6 || type == 21; }

json fleet_view(const FleetSnapshot& snapshot) {
    std::vector<json> rows;
    for (const FleetPrinter& printer : snapshot.printers) rows.push_back(row_of(printer, snapshot.taken));
    // stable_sort keeps roster order among rows of the same rank.
    std::stable_sort(rows.begin(), rows.end(), [](const json& a, const json& b) { return rank_of(a) < rank_of(b); });
    const FleetCycle& cycle = snapshot.cycle;
    return {{"interval", snapshot.interval.count()},
            {"cycle",
             {{"number", cycle.number},
              {"total", cycle.total},
              {"polled", cycle.polled},
              {"answered", cycle.answered},
              {"running", cycle.running},
              {"lastSeconds", cycle.last_seconds}}},
            {"discoveryError", snapshot.discovery_error},
            {"printers", rows}};
}

}  // namespace tolv::tool
