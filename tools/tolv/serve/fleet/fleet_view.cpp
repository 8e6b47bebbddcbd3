#include "serve/fleet/fleet_view.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <set>

#include "serve/fleet/manual_feed.h"

namespace tolv::tool {

using nlohmann::json;

namespace {
// Errors that stop the printer, as hrPrinterDetectedErrorState names them.
const std::set<std::string> kStoppingErrors = {
    "no paper",   "no toner",           "door open",          "jammed",
    "offline",    "service requested",  "input tray missing", "output tray missing",
    "marker supply missing", "output full",
};

// The first of the texts that is not empty; else "what N".
std::string named(std::initializer_list<const json*> texts, const std::string& what, const json& number) {
    for (const json* text : texts) {
        if (text->is_string() && !text->get<std::string>().empty()) return text->get<std::string>();
    }
    return what + " " + (number.is_number() ? number.dump() : "?");
}

// A supply's name: its description, else its colour, else its index.
std::string supply_name(const json& supply) {
    return named({&supply["description"], &supply["colour"]}, "supply", supply.value("index", json()));
}

json lowest_toner(const json& supplies) {
    json lowest = nullptr;
    for (const json& supply : supplies) {
        if (!is_marking_supply(supply["type"]) || supply["percent"].is_null()) continue;
        if (lowest.is_null() || supply["percent"] < lowest["percent"]) {
            lowest = {{"description", supply_name(supply)},
                      {"percent", supply["percent"]},
                      {"state", supply.value("state", "")}};
        }
    }
    return lowest;
}

// A tray's name: its name, else its description, else its row (from 1).
// The manual-feed tray is left out.
json low_trays(const json& trays, double low_fraction) {
    json low = json::array();
    for (std::size_t i = 0; i < trays.size(); ++i) {
        const json& tray = trays[i];
        if (is_manual_feed(tray)) continue;  // empty in normal use
        const std::string name = named({&tray["name"], &tray["description"]}, "tray", json(i + 1));
        if (tray["currentLevel"] == 0) {
            low.push_back({{"name", name}, {"words", "empty"}});
        } else if (!tray["percent"].is_null() && tray["percent"].get<int>() <= low_fraction * 100 + 1e-9) {
            low.push_back({{"name", name}, {"words", "low (" + std::to_string(tray["percent"].get<int>()) + "%)"}});
        }
    }
    return low;
}

// The alert that most needs someone: critical before warning before
// other, the first the printer lists among equals.
json most_severe_alert(const json& alerts) {
    static const char* const kOrder[] = {"critical", "warning", "other"};
    for (const char* severity : kOrder) {
        for (const json& alert : alerts) {
            if (alert["severityText"] != severity) continue;
            return {{"severityText", severity},
                    {"codeText", alert.value("codeText", "")},
                    {"description", alert["description"]}};
        }
    }
    return nullptr;
}

json alert_counts(const json& alerts) {
    json counts = {{"critical", 0}, {"warning", 0}, {"other", 0}};
    for (const json& alert : alerts) {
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
    // The toner's state says it, at the fraction tolv serve --low sets.
    if (!toner.is_null() && (toner["percent"] == 0 || toner["state"] == "empty")) stopped = true;
    if (stopped) return "critical";
    const bool warned = (!alerts.is_null() && alerts["warning"] > 0) || !errors.empty() ||
                        !row["lowTrays"].empty() || (!toner.is_null() && toner["state"] == "low") ||
                        !row["failedSections"].empty();
    return warned ? "warning" : "ok";
}

int rank_of(const json& row) {
    static const char* const kOrder[] = {"unreachable", "critical", "warning", "waiting", "ok"};
    const std::string attention = row["attention"];
    return static_cast<int>(std::find(std::begin(kOrder), std::end(kOrder), attention) - std::begin(kOrder));
}

json seconds_since(WallClock::time_point then, WallClock::time_point now) {
    if (then == WallClock::time_point{}) return nullptr;
    return std::max(0.0, std::chrono::duration<double>(now - then).count());
}

// Names compared as people read them: "lobby" beside "Lobby".
std::string sort_key(const json& text) {
    std::string key = text.is_string() ? text.get<std::string>() : "";
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

json row_of(const FleetPrinter& printer, WallClock::time_point now, double low_fraction) {
    json row = {{"address", printer.address},
                {"named", printer.named},
                {"answered", printer.last && printer.last->answered},
                {"error", printer.last ? printer.last->error : ""},
                {"lastAnswerSeconds", seconds_since(printer.last_answered, now)},
                {"pollSeconds", printer.last ? json(printer.last->seconds) : json(nullptr)}};
    row["failedSections"] = json::object();
    if (printer.last_answer) {
        const PrinterPoll& answer = *printer.last_answer;
        const json report = answer.report();
        // What a section gives, or null when the printer did not give it.
        const auto from = [&answer](const char* section, const std::function<json()>& value) {
            return answer.has(section) ? value() : json(nullptr);
        };
        for (const char* key : {"model", "reading", "jobs"}) row[key] = report[key];
        row["name"] = from("system", [&] { return report["system"]["name"]; });
        row["location"] = from("system", [&] { return report["system"]["location"]; });
        row["statusText"] = from("state", [&] { return report["state"]["statusText"]; });
        row["errors"] = from("state", [&] { return report["state"]["errors"]; });
        row["lowestToner"] = from("supplies", [&] { return lowest_toner(report["supplies"]); });
        row["lowTrays"] = from("inputTrays", [&] { return low_trays(report["inputTrays"], low_fraction); });
        row["alerts"] = from("alerts", [&] { return alert_counts(report["alerts"]); });
        row["mostSevereAlert"] = from("alerts", [&] { return most_severe_alert(report["alerts"]); });
        for (const char* key : {"serialNumber", "firmware", "upTimeSeconds"}) {
            row[key] = from("system", [&] { return report["system"][key]; });
        }
        row["counterResets"] = report.value("counterResets", json::array());
        for (const auto& [section, why] : answer.sections) {
            if (!why.empty()) row["failedSections"][section] = why;
        }
    } else {
        for (const char* key : {"name", "model", "location", "reading", "statusText"}) row[key] = "";
        row["jobs"] = row["lowestToner"] = row["mostSevereAlert"] = nullptr;
        row["serialNumber"] = row["firmware"] = row["upTimeSeconds"] = nullptr;
        row["counterResets"] = json::array();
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

json fleet_view(const FleetSnapshot& snapshot, double low_fraction) {
    std::vector<json> rows;
    for (const FleetPrinter& printer : snapshot.printers) rows.push_back(row_of(printer, snapshot.taken, low_fraction));
    // Attention first, then by name; a printer with no name yet by its address.
    std::sort(rows.begin(), rows.end(), [](const json& a, const json& b) {
        const int rank_a = rank_of(a), rank_b = rank_of(b);
        if (rank_a != rank_b) return rank_a < rank_b;
        const std::string name_a = sort_key(a["name"]), name_b = sort_key(b["name"]);
        if (name_a != name_b) return name_a < name_b;
        return a["address"].get<std::string>() < b["address"].get<std::string>();
    });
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

std::string fleet_etag(const json& view) {
    // FNV-1a over the view as sent, the ages left out: they grow with the
    // clock, not with anything a printer said.
    json still = view;
    for (json& row : still["printers"]) row.erase("lastAnswerSeconds");
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char c : still.dump(-1, ' ', false, json::error_handler_t::replace)) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    }
    char tag[24];
    // Weak: the bodies it stands for differ in their ages.
    std::snprintf(tag, sizeof tag, "W/\"%016llx\"", static_cast<unsigned long long>(hash));
    return tag;
}

}  // namespace tolv::tool
