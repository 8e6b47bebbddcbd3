/*
 * Renders each JSON report as plain text for a terminal. Fields are read through str(), which
 * returns strings unchanged, null as empty, booleans as yes or no, and any other value as its JSON
 * dump. Rows go into a Table, which measures every cell in screen columns with width_of and pads
 * each column to its widest cell plus two spaces. level_bar draws a percent as a bar followed by a
 * right-aligned number. Printer texts arrive already escaped, so width_of can treat every byte run
 * as valid UTF-8.
 */
#include "render_text.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace tolv::tool {

using nlohmann::json;

namespace {
// East Asian wide characters take two columns of a terminal.
bool is_wide(std::uint32_t code) {
    // Ranges of Hangul, CJK and fullwidth forms count as two columns; 0x303F is cut out of the CJK
    // span and stays one column.
    return (code >= 0x1100 && code <= 0x115F) || (code >= 0x2E80 && code <= 0xA4CF && code != 0x303F) ||
           (code >= 0xAC00 && code <= 0xD7A3) || (code >= 0xF900 && code <= 0xFAFF) ||
           (code >= 0xFE30 && code <= 0xFE4F) || (code >= 0xFF00 && code <= 0xFF60) ||
           (code >= 0xFFE0 && code <= 0xFFE6) || (code >= 0x20000 && code <= 0x3FFFD);
}

// Columns on screen of an escaped text (valid UTF-8: continuation bytes
// take no column, wide characters two).
std::size_t width_of(const std::string& text) {
    std::size_t columns = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte alone decides the length; a stray continuation byte (0x80 to 0xBF) is
        // taken as a one-byte, one-column character.
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        // 0x7F >> length keeps the payload bits of the lead: 0x1F for two bytes, 0x0F for three,
        // 0x07 for four; for "é" (C3 A9) this gives 0x03, then (0x03 << 6) | 0x29 = 0xE9, one
        // column.
        std::uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        // The bound on i + k keeps a sequence cut short at the end of the text from reading past
        // it; i then jumps past size and the loop ends.
        for (std::size_t k = 1; k < length && i + k < text.size(); ++k) {
            code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        // An escaped byte such as \x1B is four ASCII characters and so counts as four columns, as
        // it shows.
        columns += is_wide(code) ? 2 : 1;
        i += length;
    }
    return columns;
}

// Rows of cells, with the header as row 0; the header's cell count sets how many column widths
// print keeps.
class Table {
public:
    explicit Table(std::vector<std::string> header) { rows_.push_back(std::move(header)); }
    void add(std::vector<std::string> row) { rows_.push_back(std::move(row)); }
    void print(std::ostream& out, const char* indent = "  ") const {
        // Widths are measured over all rows, header included, so a column is never narrower than
        // its title.
        std::vector<std::size_t> widths(rows_[0].size(), 0);
        for (const auto& row : rows_) {
            for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], width_of(row[c]));
        }
        for (const auto& row : rows_) {
            std::string line = indent;
            for (std::size_t c = 0; c < row.size(); ++c) {
                line += row[c];
                // The last cell is not padded; every other cell gets its missing columns plus two
                // spaces, so a 3-column cell in a 7-column column is followed by 6 spaces.
                if (c + 1 < row.size()) line += std::string(widths[c] - width_of(row[c]) + 2, ' ');
            }
            while (!line.empty() && line.back() == ' ') line.pop_back();
            // Trailing spaces from empty last cells are trimmed first, so a header of empty
            // strings prints as a blank line.
            out << line << '\n';
        }
    }

private:
    std::vector<std::vector<std::string>> rows_;
};

// A number shows as its JSON text (42 as "42"), and arrays and objects as JSON.
std::string str(const json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_null()) return "";
    if (value.is_boolean()) return value.get<bool>() ? "yes" : "no";
    return value.dump();
}

// Each section begins after a blank line, with its count in parentheses.
void heading(std::ostream& out, const char* title, std::size_t count) {
    out << '\n' << title << " (" << count << ")\n";
}
}  // namespace

std::string level_bar(const json& percent, const std::string& level_text, int width) {
    // A level that is not a number shows the printer's own text, or "level unknown" when it has
    // none.
    if (!percent.is_number()) return level_text.empty() ? "level unknown" : level_text;
    const int value = std::clamp(percent.get<int>(), 0, 100);
    // Rounds to the nearest cell: 50% of 20 gives (1000 + 50) / 100 = 10 cells, and 33% gives (660
    // + 50) / 100 = 7.
    const int filled = (value * width + 50) / 100;
    std::string bar = "[" + std::string(static_cast<std::size_t>(filled), '#') +
                      std::string(static_cast<std::size_t>(width - filled), '-') + "] ";
    std::string number = std::to_string(value) + "%";
    // The number is padded to four characters, so "5%" becomes "  5%" and "100%" gets no padding,
    // which keeps the bars aligned.
    return bar + std::string(4 - number.size(), ' ') + number;
}

void print_find(std::ostream& out, const json& report) {
    const json& devices = report["devices"];
    if (devices.empty()) {
        // The wording depends on whether the search took any model or only supported ones.
        out << (report.value("anyModel", false) ? "No printer answered on " : "No supported printer answered on ")
            << str(report["destination"]) << ".\n";
        return;
    }
    Table table({"ADDRESS", "MODEL", "SYSOBJECTID"});
    for (const json& d : devices) table.add({str(d["address"]), str(d["model"]), str(d["sysObjectID"])});
    // An empty indent puts the addresses at the left margin.
    table.print(out, "");
    out << devices.size() << (devices.size() == 1 ? " printer" : " printers") << " found on "
        << str(report["destination"]) << " (the last to answer first).\n";
}

void print_options(std::ostream& out, const json& report) {
    const json& o = report["options"];
    const std::string name = str(o["SysName"]);
    out << (name.empty() ? "Printer" : name) << " at " << str(report["printer"]) << '\n';
    Table table({"OPTION", "VALUE"});
    // The options come out in the order of the object's keys, which nlohmann::json keeps sorted by
    // default.
    for (const auto& [key, value] : o.items()) table.add({key, str(value)});
    table.print(out);
    heading(out, "Input trays", report["inputTrays"].size());
    // Without trays only the heading with (0) is printed; print_status instead prints a header for
    // an empty section.
    if (report["inputTrays"].empty()) return;
    Table trays({"#", "NAME", "TYPE", "MEDIA SIZE", "DIRECTION", "SHEETS", "LEVEL %", "FEED x CROSS-FEED", "MODEL",
                 "MEDIA TYPE", "DESCRIPTION"});
    for (const json& t : report["inputTrays"]) {
        trays.add({str(t["InputTrayIndex"]), str(t["InputTrayName"]), str(t["InputTrayType"]),
                   str(t["InputTrayMediaSize"]), str(t["InputTrayMediaDirection"]),
                   str(t["InputTrayMaxCapacityInSheets"]), str(t["InputTrayCurrentLevelInPercent"]),
                   str(t["InputTrayMediaDimFeedDirChosen"]) + " x " + str(t["InputTrayMediaDimXFeedDirChosen"]),
                   str(t["InputTrayModelName"]), str(t["InputTrayMediaType"]), str(t["InputTrayDescription"])});
    }
    trays.print(out);
}

namespace {
// "3 d 4 h" from seconds.
std::string duration_text(long long seconds) {
    // For example, 90061 s gives 1 d 1 h, and 3700 s gives 1 h 1 min; only the two largest units
    // are shown.
    const long long days = seconds / 86400;
    const long long hours = seconds % 86400 / 3600;
    const long long minutes = seconds % 3600 / 60;
    if (days > 0) return std::to_string(days) + " d " + std::to_string(hours) + " h";
    if (hours > 0) return std::to_string(hours) + " h " + std::to_string(minutes) + " min";
    return std::to_string(minutes) + " min";
}

void print_identity(std::ostream& out, const json& identity) {
    // Untitled columns; the empty header row is trimmed to a blank line.
    Table table({"", ""});
    const std::pair<const char*, const char*> rows[] = {
        {"name", "name"},         {"model", "model"},       {"serial number", "serialNumber"},
        {"firmware", "firmware"}, {"location", "location"}, {"contact", "contact"},
        {"description", "description"},
    };
    for (const auto& [label, key] : rows) {
        // Identity fields with no text are left out; the uptime row below is always added.
        if (!str(identity[key]).empty()) table.add({label, str(identity[key])});
    }
    table.add({"up for", duration_text(identity["upTimeSeconds"].get<long long>())});
    table.print(out);
}

// A supply's level: a bar of what is left, or of how full a receptacle is.
std::string supply_level(const json& supply) {
    // A receptacle that reports how full it is gets a bar of fullness; anything else gets the bar
    // of what is left, or its level text.
    if (supply.value("receptacle", false) && supply["fullPercent"].is_number()) {
        return level_bar(supply["fullPercent"], "") + " full";
    }
    return level_bar(supply["percent"], str(supply["levelText"]));
}
}  // namespace

void print_status(std::ostream& out, const json& report) {
    const json& state = report["state"];
    out << "Printer " << str(report["printer"]) << ": " << str(state["statusText"]);
    // An empty error list prints ", no error"; otherwise the errors are joined with ", " after a
    // dash.
    if (state["errors"].empty()) {
        out << ", no error\n";
    } else {
        std::string errors;
        for (const json& e : state["errors"]) errors += (errors.empty() ? "" : ", ") + str(e);
        out << " - " << errors << '\n';
    }
    // Identity and page counters appear only when the report has them; the sections after them are
    // always printed, with a heading even when they are empty.
    if (report.contains("identity")) print_identity(out, report["identity"]);

    if (report.contains("markers")) {
        heading(out, "Page counters", report["markers"].size());
        Table markers({"MARKER", "LIFE", "SINCE POWER-ON", "UNIT"});
        for (const json& m : report["markers"]) {
            markers.add({str(m["marker"]), str(m["lifeCount"]), str(m["powerOnCount"]), str(m["unitText"])});
        }
        markers.print(out);
    }

    // Every supply the printer lists: toner, cartridges, ink, drums, waste.
    heading(out, "Supplies", report["supplies"].size());
    Table supplies({"SUPPLY", "TYPE", "COLOUR", "LEVEL", "STATE"});
    for (const json& t : report["supplies"]) {
        supplies.add({str(t["description"]), str(t["typeText"]), str(t["colour"]), supply_level(t), str(t["state"])});
    }
    supplies.print(out);

    heading(out, "Input trays", report["inputTrays"].size());
    Table inputs({"TRAY", "MEDIA", "LEVEL", "CAPACITY"});
    for (const json& t : report["inputTrays"]) {
        // Sheets, a capacity in a unit the printer names, or in none (the
        // printer left the unit out).
        const std::int32_t unit = t["capacityUnit"];
        const std::int32_t maximum = t["maxCapacity"];
        // Unit 8 is shown as sheets; any other unit at or above zero shows only its number,
        // without the capacity; a negative unit with a capacity at or above zero shows the bare
        // capacity; otherwise the cell is empty.
        const std::string capacity = unit == 8    ? str(t["maxCapacity"]) + " sheets"
                                     : unit >= 0  ? "unit " + str(t["capacityUnit"])
                                     : maximum >= 0 ? str(t["maxCapacity"])
                                                    : "";
        inputs.add({str(t["name"]), str(t["mediaName"]) + " " + str(t["mediaType"]),
                    level_bar(t["percent"], str(t["levelText"])), capacity});
    }
    inputs.print(out);

    heading(out, "Output trays", report["outputTrays"].size());
    Table outputs({"TRAY", "DESCRIPTION"});
    for (const json& t : report["outputTrays"]) outputs.add({str(t["name"]), str(t["description"])});
    outputs.print(out);

    heading(out, "Alerts", report["alerts"].size());
    Table alerts({"SEVERITY", "WHAT", "WHERE", "FOR", "ALERT"});
    for (const json& a : report["alerts"]) {
        // The index is appended only when it is a number at or above zero, so group "X" with index
        // 2 reads "X 2", and with index -1 just "X".
        const std::string where = str(a["groupText"]) + (a["groupIndex"].is_number() && a["groupIndex"].get<int>() >= 0
                                                             ? " " + str(a["groupIndex"])
                                                             : "");
        alerts.add({str(a["severityText"]), str(a["codeText"]), where, str(a["trainingText"]), str(a["description"])});
    }
    alerts.print(out);

    heading(out, "Storage", report["storage"].size());
    Table storage({"TYPE", "SIZE", "DESCRIPTION"});
    for (const json& s : report["storage"]) {
        const long long bytes = s["bytes"].get<long long>();
        // Shifts round down and the unit is picked by thresholds: 1.5 GiB shows as "1 GiB", and
        // anything under 1 MiB shows in KiB, so 500 bytes shows as "0 KiB".
        const std::string size = bytes >= (1LL << 30)   ? std::to_string(bytes >> 30) + " GiB"
                                 : bytes >= (1LL << 20) ? std::to_string(bytes >> 20) + " MiB"
                                                        : std::to_string(bytes >> 10) + " KiB";
        storage.add({str(s["typeText"]), size, str(s["description"])});
    }
    storage.print(out);

    heading(out, "Devices", report["devices"].size());
    Table devices({"TYPE", "STATUS", "DESCRIPTION"});
    for (const json& d : report["devices"]) devices.add({str(d["typeText"]), str(d["statusText"]), str(d["description"])});
    devices.print(out);
}

void print_jobs(std::ostream& out, const json& report) {
    const json& jobs = report["jobs"];
    out << jobs.size() << (jobs.size() == 1 ? " job" : " jobs") << " (" << str(report["kind"]) << ") on "
        << str(report["printer"]) << '\n';
    if (jobs.empty()) return;
    Table table({"JOB ID", "NAME", "STATE", "TYPE", "TEXTS", "SUBMITTED"});
    for (const json& j : jobs) {
        std::string texts;
        for (const json& t : j["texts"]) {
            // Empty texts are skipped so no separator is doubled; the rest are joined with " / ".
            if (!str(t).empty()) texts += (texts.empty() ? "" : " / ") + str(t);
        }
        // A job listed without identifier (none pairs with it for certain).
        const std::string id = str(j["jobId"]).empty() ? "(none)" : str(j["jobId"]);
        // Only the first of the job's times is shown, as the submission time.
        table.add({id, str(j["name"]), str(j["state"]), str(j["type"]), texts, str(j["times"][0])});
    }
    table.print(out);
}

void print_charsets(std::ostream& out, const json& report) {
    out << "Character sets of " << str(report["printer"]) << " (IANA MIBenum)\n";
    Table table({"LOCALISATION", "CHARSET"});
    table.add({"console (Printer MIB)", str(report["console"])});
    table.add({"vendor MIB", str(report["vendor"])});
    table.print(out);
}

}  // namespace tolv::tool
