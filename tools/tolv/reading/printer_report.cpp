/*
 * Turns what the plug-in reports about a printer into the JSON the commands print. Each reader
 * calls JOV functions on a PrinterSession's handle, passes every result code to session.check with
 * a text naming the read, and maps records and codes into named fields and words. Table readers
 * share read_table, which counts the rows and then copies each one, and RecordTexts, which asks
 * the plug-in again for each text field whole instead of using the record's cut copy. read_status
 * and read_options reuse parts read earlier; discovery and job cancellation are here too, and a
 * refused cancel is explained by listing the printer's jobs.
 */
#include "reading/printer_report.h"

#include <cstring>
#include <functional>
#include <iterator>

#include "reading/plugin_library.h"
#include "reading/printer_words.h"
#include "reading/supply_reading.h"
#include "reading/text_escape.h"
#include "tool_error.h"

namespace tolv::tool {

using nlohmann::json;

namespace {
// A record's texts, each whole as the printer sent it (a field holds its
// first 255 octets up to a zero octet) and decoded from its character set.
class RecordTexts {
public:
    // Holds a pointer to the record, not a copy, so it must be used only while the record lives. A
    // field passed to operator() must be a member of that same record, since its offset is found
    // by subtracting addresses.
    template <class Record>
    RecordTexts(PrinterSession& session, std::int32_t table, std::int32_t index, const Record& record,
                Localisation from = Localisation::kConsole)
        : session_(session), table_(table), index_(index), record_(&record), from_(from) {}

    template <std::size_t N>
    std::string operator()(const char (&field)[N]) const {
        // The whole octets are decoded by session.text with the character set chosen by `from`:
        // console by default, vendor for jobs.
        return session_.text(whole(field, static_cast<const char*>(record_)), from_);
    }

private:
    std::string whole(const char* field, const char* record) const {
        const auto offset = static_cast<std::int32_t>(field - record);
        // The first try offers 256 octets; a longer reported length grows the buffer and asks
        // again. E.g. a 300-octet text: 300 > 256, so the buffer is resized to 300 and asked
        // again, and 300 <= 300 returns all 300 octets.
        std::string octets(256, '\0');
        for (;;) {
            std::int32_t length = 0;
            const std::int32_t code = jov().JOVGetRecordText(session_.handle(), table_, index_, offset, octets.data(),
                                                             static_cast<std::int32_t>(octets.size()), &length);
            // Any nonzero code falls back to the record's own copy, which the conversion to
            // std::string reads up to its first zero octet.
            if (code != 0) return field;  // as the record holds it
            const bool complete = static_cast<std::size_t>(length) <= octets.size();
            // On success the resize also trims the buffer to the text's length, so no padding
            // zeros remain.
            octets.resize(static_cast<std::size_t>(length));  // a longer text: asked again whole
            if (complete) return octets;
        }
    }

    PrinterSession& session_;
    std::int32_t table_;
    std::int32_t index_;
    const void* record_;
    Localisation from_;
};

// Codes without a word here, 2 among them, read as unknown.
const char* printer_status_text(std::int32_t status) {
    switch (status) {
        case 1: return "other";
        case 3: return "idle";
        case 4: return "printing";
        case 5: return "warming up";
        default: return "unknown";
    }
}

const char* device_status_text(std::int32_t status) {
    switch (status) {
        case 2: return "running";
        case 3: return "warning";
        case 4: return "testing";
        case 5: return "down";
        default: return "unknown";
    }
}

// Codes 0 and 1 both read as other, and any code outside 0..8 also reads as other instead of
// indexing past the table.
const char* storage_type_text(std::int32_t type) {
    static const char* const kNames[] = {"other",          "other",         "RAM",    "virtual memory", "fixed disk",
                                         "removable disk", "floppy disk",   "compact disc", "RAM disk"};
    return type >= 0 && type <= 8 ? kNames[type] : "other";
}

// Codes above 100 with no word become "unit N", others "device type N"; e.g. 105 gives "unit 105"
// and 7 gives "device type 7".
std::string device_type_text(std::int32_t type) {
    switch (type) {
        case 1: return "other";
        case 3: return "processor";
        case 4: return "network";
        case 5: return "printer";
        case 6: return "disk storage";
        case 10: return "video";
        case 20: return "volatile memory";
        case 21: return "non-volatile memory";
        case 102: return "scanner";
        case 103: return "copier";
        case 104: return "fax";
        case 0: return "unknown";
        default: return type > 100 ? "unit " + std::to_string(type) : "device type " + std::to_string(type);
    }
}

// prtMarkerSuppliesType in words.
std::string supply_type_text(std::int32_t type) {
    // Entry 0 is never read, because the check below starts at 1.
    static const char* const kNames[] = {
        nullptr,        "other",          "unknown",        "toner",           "waste toner",      "ink",
        "ink cartridge", "ink ribbon",    "waste ink",      "drum",            "developer",        "fuser oil",
        "solid wax",    "ribbon wax",     "waste wax",      "fuser",           "corona wire",      "fuser oil wick",
        "cleaner unit", "fuser cleaning pad", "transfer unit", "toner cartridge", "fuser oiler",    "water",
        "waste water",  "glue water additive", "waste paper", "binding supply", "banding supply", "stitching wire",
        "shrink wrap",  "paper wrap",     "staples",        "inserts",         "covers"};
    if (type >= 1 && type < static_cast<std::int32_t>(std::size(kNames))) return kNames[type];
    // Any negative type gives an empty word. Type 0, and codes past the end of the table, give
    // "supply type N"; e.g. 40 gives "supply type 40".
    return type < 0 ? "" : "supply type " + std::to_string(type);  // -1: the printer does not say
}


// A level in percent of a capacity, or null when the printer does not say:
// -2 unknown, -3 some remaining, -1 other.
json percent(std::int32_t level, std::int32_t capacity) {
    // Refusing a zero capacity also keeps the division below from dividing by zero.
    if (level < 0 || capacity <= 0) return nullptr;
    // Rounds to the nearest percent in 64-bit arithmetic, so level*100 cannot overflow; e.g. level
    // 37 of capacity 200 gives (3700 + 100) / 200 = 19.
    return static_cast<int>((static_cast<long long>(level) * 100 + capacity / 2) / capacity);
}

const char* level_text(std::int32_t level) {
    switch (level) {
        case -2: return "unknown";
        case -3: return "some remaining";
        // Nonnegative levels are real amounts and get no word; the percent field carries them.
        default: return level < 0 ? "other" : "";
    }
}

std::string time_text(const JOVDateTime& t) {
    // An all-zero date is shown as an empty text.
    if (t.year == 0 && t.month == 0 && t.day == 0) return "";
    char out[64];  // six 16-bit numbers at most
    std::snprintf(out, sizeof out, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minutes,
                  t.seconds);
    return out;
}

constexpr std::int32_t kNoTexts = 0;  // a table whose records hold no text of the printer's

// Asks for the row count, then copies rows 0..count-1 into a zeroed Record. Each row goes to
// describe together with its RecordTexts, and describe returns the row's JSON. The RecordTexts
// lives only for that one call, while the record it points at is still in scope.
template <class Record, class Count, class Copy, class Describe>
json read_table(PrinterSession& session, const char* what, std::int32_t table, Count count_of, Copy copy,
                Describe describe) {
    std::int32_t count = 0;
    session.check(count_of(session.handle(), &count), what);
    json rows = json::array();
    for (std::int32_t i = 0; i < count; ++i) {
        Record record{};
        session.check(copy(session.handle(), i, &record), what);
        rows.push_back(describe(record, RecordTexts(session, table, i, record)));
    }
    return rows;
}
}  // namespace

// Only the first two octets are looked at, bit 0 being the most significant bit of octet 0. E.g.
// octet 0 = 0x04 is bit 5, "jammed"; bit 15 has no name and is never reported.
std::vector<std::string> error_names(const unsigned char (&octets)[4]) {
    static const char* const kBits[16] = {
        "low paper",          "no paper",           "low toner",        "no toner",
        "door open",          "jammed",             "offline",          "service requested",
        "input tray missing", "output tray missing", "marker supply missing", "output near full",
        "output full",        "input tray empty",   "overdue preventive maintenance", nullptr,
    };
    std::vector<std::string> names;
    for (int bit = 0; bit < 16; ++bit) {
        if (kBits[bit] != nullptr && (octets[bit / 8] & (0x80 >> (bit % 8))) != 0) names.push_back(kBits[bit]);
    }
    return names;
}

json read_options(PrinterSession& session, const json& known_identity) {
    const JovApi& api = jov();
    void* h = session.handle();
    session.check(api.JOVRefreshOptions(h), "reading the options");
    json options = json::object();
    for (const char* key : {"Scanner", "Copier", "FAXUnit", "HardDisk", "RamDisk", "DuplexModule", "InTrayMSI"}) {
        std::int16_t flag = 0;
        session.check(api.JOVGetOptionValueBoolean(h, key, 0, &flag), key);
        // Only a flag of exactly 1 counts as true.
        options[key] = flag == 1;
    }
    for (const char* key : {"MemorySizeInKByte", "MemorySizeInMByte", "NumberOfInputTray"}) {
        std::int32_t number = 0;
        session.check(api.JOVGetOptionValueInteger(h, key, 0, &number), key);
        options[key] = number;
    }
    for (const char* key : {"PrinterRomVersion", "SysName", "SysLocation", "NetWareSAPUnitName"}) {
        char buffer[256] = "";
        session.check(api.JOVGetOptionValueString(h, key, 0, buffer), key);
        options[key] = session.text(buffer);
    }
    // The system group's texts once more, whole and decoded: an option's
    // string ends at its first zero octet, which cuts a text in UTF-16.
    try {
        // A caller that already read the identity passes it and saves a second request; a null one
        // makes this read it, and a failure keeps the option strings.
        const json identity = known_identity.is_null() ? read_identity(session) : known_identity;
        options["SysName"] = identity["name"];
        options["SysLocation"] = identity["location"];
    } catch (const ToolError&) {
        // the option strings, as far as they go
    }
    json trays = json::array();
    // The tray count comes from the option just read, so a printer reporting zero trays gives an
    // empty list.
    const std::int32_t count = options["NumberOfInputTray"];
    for (std::int32_t i = 0; i < count; ++i) {
        json tray;
        // Tray options take a 16-bit index, so the loop counter is narrowed to one.
        const auto index = static_cast<std::uint16_t>(i);
        for (const char* key : {"InputTrayIndex", "InputTrayType", "InputTrayMediaSize", "InputTrayMediaDirection",
                                "InputTrayMaxCapacityInSheets", "InputTrayCurrentLevelInPercent",
                                "InputTrayMediaDimFeedDirChosen", "InputTrayMediaDimXFeedDirChosen"}) {
            std::int32_t number = 0;
            session.check(api.JOVGetOptionValueInteger(h, key, index, &number), key);
            tray[key] = number;
        }
        for (const char* key : {"InputTrayName", "InputTrayModelName", "InputTrayDescription", "InputTrayMediaType"}) {
            char buffer[256] = "";
            session.check(api.JOVGetOptionValueString(h, key, index, buffer), key);
            tray[key] = session.text(buffer);
        }
        trays.push_back(tray);
    }
    return {{"printer", session.address()}, {"options", options}, {"inputTrays", trays}};
}

json read_printer_state(PrinterSession& session) {
    JOVPrinterInfo printer{};
    session.check(jov().JOVGetPrinterInfo(session.handle(), &printer), "reading the printer state");
    return {{"status", printer.status},
            {"statusText", printer_status_text(printer.status)},
            {"errors", error_names(printer.errorState)}};
}

// One row per input-tray record; percent is null unless both the level and the capacity are
// meaningful.
json read_input_trays(PrinterSession& session) {
    const JovApi& api = jov();
    return read_table<JOVInputTrayInfo>(
        session, "reading the input trays", JOV_TABLE_INPUT_TRAY, api.JOVGetNumberOfInputTrayInfo,
        api.JOVGetInputTrayInfo, [](const JOVInputTrayInfo& r, const RecordTexts& text) {
            return json{{"name", text(r.name)},           {"description", text(r.description)},
                        {"mediaName", text(r.mediaName)}, {"mediaType", text(r.mediaType)},
                        {"mediaColor", text(r.mediaColor)}, {"type", r.type},
                        {"capacityUnit", r.capacityUnit}, {"maxCapacity", r.maxCapacity},
                        {"currentLevel", r.currentLevel}, {"levelText", level_text(r.currentLevel)},
                        {"percent", percent(r.currentLevel, r.maxCapacity)}, {"status", r.status},
                        {"dimUnit", r.dimUnit},           {"feedDimension", r.mediaDimFeedDirChosen},
                        {"crossFeedDimension", r.mediaDimXFeedDirChosen}};
        });
}

// Reads in two passes. The supply table gives the rows, then the detail table is read at the same
// row numbers for index and colour. Both tables must therefore list the supplies in the same
// order, and every detail read must pass session.check.
json read_supplies(PrinterSession& session, double low_fraction) {
    const JovApi& api = jov();
    json supplies = read_table<JOVSupplyInfo>(
        session, "reading the supplies", JOV_TABLE_SUPPLY, api.JOVGetNumberOfSupplyInfo, api.JOVGetSupplyInfo,
        [low_fraction](const JOVSupplyInfo& r, const RecordTexts& text) {
            // read_supply turns class, level and capacity into the state, the receptacle flag and
            // the fraction used below.
            const SupplyReading reading = read_supply(r.supplyClass, r.level, r.maxCapacity, low_fraction);
            json supply = {{"description", text(r.description)}, {"type", r.type},
                           {"typeText", supply_type_text(r.type)}, {"class", r.supplyClass},
                           {"level", r.level},                    {"maxCapacity", r.maxCapacity},
                           {"supplyUnit", r.supplyUnit},          {"levelText", level_text(r.level)},
                           {"state", reading.state},              {"receptacle", reading.receptacle},
                           {"percent", nullptr},                  {"fullPercent", nullptr}};
            // A receptacle's level is the space it has left: it shows how
            // full it is, never a level that could read as nearly empty.
            if (reading.fraction) {
                // At most one of percent and fullPercent gets a number, rounded half up; e.g. a
                // fraction of 0.736 gives int(73.6 + 0.5) = 74. Without a fraction both stay null.
                supply[reading.receptacle ? "fullPercent" : "percent"] =
                    static_cast<int>(*reading.fraction * 100 + 0.5);
            }
            return supply;
        });
    // The colours of the same rows, from the colorant table.
    for (std::size_t i = 0; i < supplies.size(); ++i) {
        JOVSupplyDetailInfo detail{};
        session.check(api.JOVGetSupplyDetailInfo(session.handle(), static_cast<std::int32_t>(i), &detail),
                      "reading the supplies");
        supplies[i]["index"] = detail.supplyIndex;
        supplies[i]["colour"] = session.text(detail.colorant);
    }
    return supplies;
}

json read_alerts(PrinterSession& session) {
    const JovApi& api = jov();
    return read_table<JOVAlertDetailInfo>(
        session, "reading the alerts", JOV_TABLE_ALERT_DETAIL, api.JOVGetNumberOfAlertDetailInfo,
        api.JOVGetAlertDetailInfo, [](const JOVAlertDetailInfo& r, const RecordTexts& text) {
            return json{{"description", text(r.description)},
                        {"index", r.alertIndex},
                        {"severity", r.severityLevel},
                        {"severityText", severity_text(r.severityLevel)},
                        {"trainingLevel", r.trainingLevel},
                        {"trainingText", training_level_text(r.trainingLevel)},
                        {"group", r.group},
                        {"groupText", alert_group_text(r.group)},
                        {"groupIndex", r.groupIndex},
                        {"location", r.location},
                        {"code", r.code},
                        {"codeText", alert_code_text(r.code)},
                        {"time", r.time}};
        });
}

json read_identity(PrinterSession& session) {
    JOVIdentityInfo r{};
    session.check(jov().JOVGetIdentityInfo(session.handle(), &r), "reading the identity");
    // The identity is a single record, so its texts are row 0 of its table.
    const RecordTexts text(session, JOV_TABLE_IDENTITY, 0, r);
    // upTimeSeconds divides the ticks by 100 and truncates, so 12345 gives 123.
    return {{"name", text(r.name)},
            {"description", text(r.description)},
            {"location", text(r.location)},
            {"contact", text(r.contact)},
            {"model", text(r.model)},
            {"serialNumber", text(r.serialNumber)},
            {"firmware", text(r.firmware)},
            {"sysObjectID", session.text(r.objectID)},
            {"upTimeSeconds", r.upTime / 100}};
}

json read_markers(PrinterSession& session) {
    const JovApi& api = jov();
    // The marker rows' describe ignores the texts, so RecordTexts never asks the plug-in for a
    // text with kNoTexts.
    return read_table<JOVMarkerInfo>(
        session, "reading the page counters", kNoTexts, api.JOVGetNumberOfMarkerInfo, api.JOVGetMarkerInfo,
        [](const JOVMarkerInfo& r, const RecordTexts&) {
            // Bit 1 of counts marks lifeCount as given and bit 2 marks powerOnCount; a counter the
            // printer did not give is null, not 0.
            return json{{"marker", r.markerIndex},
                        {"unit", r.counterUnit},
                        {"unitText", counter_unit_text(r.counterUnit)},
                        {"lifeCount", (r.counts & 1) != 0 ? json(r.lifeCount) : json(nullptr)},
                        {"powerOnCount", (r.counts & 2) != 0 ? json(r.powerOnCount) : json(nullptr)}};
        });
}

json read_devices(PrinterSession& session) {
    const JovApi& api = jov();
    return read_table<JOVDeviceInfo>(
        session, "reading the devices", JOV_TABLE_DEVICE, api.JOVGetNumberOfDeviceInfo, api.JOVGetDeviceInfo,
        [](const JOVDeviceInfo& r, const RecordTexts& text) {
            return json{{"description", text(r.description)}, {"type", r.type},
                        {"typeText", device_type_text(r.type)}, {"status", r.status},
                        {"statusText", device_status_text(r.status)}};
        });
}

json read_output_trays(PrinterSession& session) {
    const JovApi& api = jov();
    return read_table<JOVOutputTrayInfo>(
        session, "reading the output trays", JOV_TABLE_OUTPUT_TRAY, api.JOVGetNumberOfOutputTrayInfo,
        api.JOVGetOutputTrayInfo, [](const JOVOutputTrayInfo& r, const RecordTexts& text) {
            return json{{"name", text(r.name)}, {"description", text(r.description)}, {"type", r.type},
                        {"status", r.status}};
        });
}

json read_toners(PrinterSession& session) {
    const JovApi& api = jov();
    return read_table<JOVTonerInfo>(
        session, "reading the toner", JOV_TABLE_TONER, api.JOVGetNumberOfTonerInfo, api.JOVGetTonerInfo,
        [](const JOVTonerInfo& r, const RecordTexts& text) {
            return json{{"description", text(r.description)}, {"level", r.level},
                        {"maxCapacity", r.maxCapacity},      {"supplyUnit", r.supplyUnit},
                        {"levelText", level_text(r.level)},  {"percent", percent(r.level, r.maxCapacity)}};
        });
}

json read_storage(PrinterSession& session) {
    const JovApi& api = jov();
    return read_table<JOVStorageInfo>(
        session, "reading the storage", JOV_TABLE_STORAGE, api.JOVGetNumberOfStorageInfo, api.JOVGetStorageInfo,
        [](const JOVStorageInfo& r, const RecordTexts& text) {
            // bytes is computed in 64 bits: e.g. 4096-octet units times 1,000,000 units is
            // 4,096,000,000, beyond a 32-bit integer.
            return json{{"description", text(r.description)}, {"type", r.type},
                        {"typeText", storage_type_text(r.type)}, {"allocationUnits", r.allocationUnits},
                        {"size", r.size}, {"bytes", static_cast<long long>(r.allocationUnits) * r.size}};
        });
}

// Each part named in `known` is taken as given instead of read; outputTrays, toners and storage
// have no such shortcut and are always read. Parts are read in the order written, so a read that
// fails ends the whole status before the later parts.
json read_status(PrinterSession& session, double low_fraction, const json& known) {
    const auto part = [&](const char* name, const std::function<json()>& read) {
        return known.contains(name) ? known[name] : read();
    };
    // Elements of a braced list are evaluated left to right, so the identity is read before the
    // state.
    json report = {{"printer", session.address()},
                   {"identity", part("identity", [&] { return read_identity(session); })},
                   {"state", part("state", [&] { return read_printer_state(session); })}};
    report["markers"] = part("markers", [&] { return read_markers(session); });
    report["inputTrays"] = part("inputTrays", [&] { return read_input_trays(session); });
    report["outputTrays"] = read_output_trays(session);
    report["toners"] = read_toners(session);
    report["supplies"] = part("supplies", [&] { return read_supplies(session, low_fraction); });
    report["anyModel"] = session.reads_any_model();
    report["alerts"] = part("alerts", [&] { return read_alerts(session); });
    report["storage"] = read_storage(session);
    report["devices"] = part("devices", [&] { return read_devices(session); });
    return report;
}

// Counts jobs of kind 0 without reading their rows, the kind read_jobs names "all".
std::int32_t count_jobs(PrinterSession& session) {
    std::int32_t count = 0;
    session.check(jov().JOVGetNumberOfJobInfo(session.handle(), 0, &count), "reading the jobs");
    return count;
}

json read_jobs(PrinterSession& session, int kind) {
    const JovApi& api = jov();
    std::int32_t count = 0;
    // The kind limits which jobs are counted; the rows are then fetched by position with
    // JOVGetJobInfo.
    session.check(api.JOVGetNumberOfJobInfo(session.handle(), kind, &count), "reading the jobs");
    json jobs = json::array();
    for (std::int32_t i = 0; i < count; ++i) {
        JOVJobInfo r{};
        session.check(api.JOVGetJobInfo(session.handle(), i, &r), "reading the jobs");
        // Job texts are decoded with the vendor character set, while the other tables use the
        // console set.
        const RecordTexts text(session, JOV_TABLE_JOB, i, r, Localisation::kVendor);
        jobs.push_back({{"jobId", job_id_text(r.jobId)},
                        {"name", text(r.name)},
                        {"state", r.state},
                        {"type", r.type},
                        {"value", r.value},
                        {"counts", {r.unsigned1, r.unsigned2}},
                        {"texts", {text(r.text1), text(r.text2), text(r.text3)}},
                        {"times", {time_text(r.time1), time_text(r.time2), time_text(r.time3)}}});
    }
    // kind indexes this table: 0 all, 1 normal, 2 special.
    static const char* const kKinds[] = {"all", "normal", "special"};
    return {{"printer", session.address()}, {"kind", kKinds[kind]}, {"jobs", jobs}};
}

json read_charsets(PrinterSession& session) {
    const JovApi& api = jov();
    std::int32_t console = 0;
    std::int32_t vendor = 0;
    session.check(api.JOVGetCharSet(session.handle(), 0, &console), "reading the console character set");
    session.check(api.JOVGetCharSet(session.handle(), 1, &vendor), "reading the vendor character set");
    return {{"printer", session.address()}, {"console", console}, {"vendor", vendor}};
}

namespace {
// Why a cancel was refused, as far as the printer's job list tells: the
// plug-in cancels only a job its identifier names for certain, and a
// printer whose job tables do not pair row for row lists its jobs without
// identifiers.
std::string cancel_refusal(PrinterSession& session, const std::string& job_id) {
    const JovApi& api = jov();
    // Uses the same conversion as the cancel, so the comparison below matches what the plug-in was
    // given.
    const std::string wanted = job_id_for_plugin(job_id);
    std::int32_t count = 0;
    std::int32_t without_id = 0;
    // Failures here are passed over, because this only words a refusal already made; a failed list
    // read falls to the plain message.
    if (api.JOVGetNumberOfJobInfo(session.handle(), 0, &count) == 0) {
        for (std::int32_t i = 0; i < count; ++i) {
            JOVJobInfo job{};
            if (api.JOVGetJobInfo(session.handle(), i, &job) != 0) continue;
            // The job is listed with this identifier, so the refusal was not for want of one.
            if (wanted == job.jobId) return "no such job, or the write community may not write";
            // Counts the jobs whose identifier field is empty.
            without_id += job.jobId[0] == '\0' ? 1 : 0;
        }
    }
    if (without_id == 0) return "no such job, or the write community may not write";
    return "no job has that identifier for certain: " + std::to_string(without_id) +
           " jobs are listed without one, since the printer's job and identifier tables do not pair row for row";
}
}  // namespace

json cancel_job(PrinterSession& session, const std::string& job_id) {
    const std::int32_t code = jov().JOVCancelJob(session.handle(), job_id_for_plugin(job_id).c_str());
    // Only code -7 gets the explanation from cancel_refusal, with the job id escaped for the
    // message; other codes go to session.check below.
    if (code == -7) {
        throw ToolError(session.address() + " refused to cancel job " + escape_text(job_id) + " (" +
                            cancel_refusal(session, job_id) + ")",
                        code);
    }
    session.check(code, "cancelling the job");
    return {{"printer", session.address()}, {"jobId", job_id_text(job_id)}, {"cancelled", true}};
}

namespace {
// A found printer's sysDescr as its identity gives it: whole, and decoded
// from the character set the printer declares (a discovery knows neither:
// its texts end at their first zero octet, which cuts UTF-16). Empty when
// the printer cannot be read so.
std::string whole_description(const SnmpOptions& options, const std::string& address, TextForm form) {
    // Opens a session of its own for each printer, so the discovery's session and list stay
    // untouched. Any ToolError yields an empty text, and the caller then keeps the discovered
    // model.
    try {
        PrinterSession printer(options);
        printer.set_text_form(form);
        printer.bind_fitting(address);
        return read_identity(printer)["description"];
    } catch (const ToolError&) {
        return "";
    }
}
}  // namespace

json find_printers(const SnmpOptions& options, const FindRequest& request) {
    PrinterSession session(options);
    session.set_text_form(request.form);
    const JovApi& api = jov();
    for (const std::string& filter : request.filters) {
        // Filters are added before the discovery runs; a nonzero result is reported as a filter
        // that is too long.
        if (api.JOVFindAddFilter(session.handle(), filter.c_str()) != 0) {
            throw ToolError("the filter \"" + filter + "\" is longer than 63 characters");
        }
    }
    // Without --dest the discovery goes to the IPv4 limited broadcast address, or with -6 to the
    // IPv6 all-nodes link-local multicast group.
    const std::string destination =
        !request.destination.empty() ? request.destination : request.ipv6 ? "ff02::1" : "255.255.255.255";
    // An explicit destination gets its transport from transport_of; the default destinations take
    // the transport that goes with -6 or its absence.
    const std::int32_t transport = request.destination.empty() ? (request.ipv6 ? 5 : 1) : transport_of(destination);
    std::int32_t count = 0;
    // options.any_model picks the discovery for printers of any maker; both functions take the
    // same arguments.
    const auto find_as = options.any_model ? api.JOVFindDeviceAnyModel : api.JOVFindDeviceSNMPEx;
    const std::int32_t code =
        find_as(session.handle(), destination.c_str(), transport, options.jov_version(), options.usm_settings(),
                options.timeout_ms(), static_cast<std::uint32_t>(options.retries), &count);
    // -2 is reported as a bad destination; other failures get describe_failure's wording.
    if (code == -2) throw ToolError("bad destination \"" + destination + "\"", code);
    if (code != 0) throw ToolError(describe_failure(code, destination, "discovery"), code);
    json devices = json::array();
    std::vector<std::string> addresses;
    char address[64], model[64], reserved[64], object_id[64];
    // The position goes back to the first found device before the loop; the loop ends as soon as
    // the getter returns anything other than 1.
    api.JOVFindResetPosition(session.handle());
    while (api.JOVGetDeviceNext(session.handle(), address, model, reserved, object_id) == 1) {
        // The raw address is kept undecoded for whole_description, which binds to it, while the
        // JSON holds the decoded text.
        addresses.emplace_back(address);
        devices.push_back({{"address", session.text(address)},
                           {"model", session.text(model)},
                           {"sysObjectID", session.text(object_id)}});
    }
    // Only when whole models are asked for and the discovery is any-model does each device cost an
    // extra identity read; an empty result leaves the discovered model.
    if (request.whole_models && options.any_model) {
        for (std::size_t i = 0; i < devices.size(); ++i) {
            if (const std::string whole = whole_description(options, addresses[i], request.form); !whole.empty()) {
                devices[i]["model"] = whole;
            }
        }
    }
    return {{"destination", destination}, {"anyModel", options.any_model}, {"devices", devices}};
}

}  // namespace tolv::tool
