/*
 * Turns the numbers of Printer MIB enumerations into words for the reports: alert codes, alert
 * groups, training levels, severities and counter units. Four of these have a table that lookup
 * scans linearly. A value not in its table is written as "code N", "group N", "level N" or "unit
 * N". A negative training level or unit gives an empty string, and severity maps its values with a
 * fixed switch instead of a table.
 */
#include "reading/printer_words.h"

#include <iterator>
#include <utility>

namespace tolv::tool {

namespace {
// prtAlertCode values with their words (the MIB's names, spelled out).
constexpr std::pair<std::int32_t, const char*> kAlertCodes[] = {
    {1, "other"},
    {2, "unknown"},
    {3, "cover open"},
    {4, "cover closed"},
    {5, "interlock open"},
    {6, "interlock closed"},
    {7, "configuration change"},
    {8, "jam"},
    {9, "sub-unit missing"},
    {10, "sub-unit life almost over"},
    {11, "sub-unit life over"},
    {12, "sub-unit almost empty"},
    {13, "sub-unit empty"},
    {14, "sub-unit almost full"},
    {15, "sub-unit full"},
    {16, "sub-unit near limit"},
    {17, "sub-unit at limit"},
    {18, "sub-unit opened"},
    {19, "sub-unit closed"},
    {20, "sub-unit turned on"},
    {21, "sub-unit turned off"},
    {22, "sub-unit offline"},
    {23, "sub-unit power saver"},
    {24, "sub-unit warming up"},
    {25, "sub-unit added"},
    {26, "sub-unit removed"},
    {27, "sub-unit resource added"},
    {28, "sub-unit resource removed"},
    {29, "sub-unit recoverable failure"},
    {30, "sub-unit unrecoverable failure"},
    {31, "sub-unit recoverable storage error"},
    {32, "sub-unit unrecoverable storage error"},
    {33, "sub-unit motor failure"},
    {34, "sub-unit memory exhausted"},
    {35, "sub-unit under temperature"},
    {36, "sub-unit over temperature"},
    {37, "sub-unit timing failure"},
    {38, "sub-unit thermistor failure"},
    {501, "door open"},
    {502, "door closed"},
    {503, "power up"},
    {504, "power down"},
    {505, "printer reset by the network"},
    {506, "printer reset by hand"},
    {507, "printer ready to print"},
    {801, "input tray missing"},
    {802, "input media size change"},
    {803, "input media weight change"},
    {804, "input media type change"},
    {805, "input media colour change"},
    {806, "input media form parts change"},
    {807, "input media low"},
    {808, "input media empty"},
    {809, "manual input request"},
    {810, "input tray position failure"},
    {811, "input tray elevation failure"},
    {812, "cannot feed size selected"},
    {901, "output tray missing"},
    {902, "output tray almost full"},
    {903, "output tray full"},
    {904, "output mailbox select failure"},
    {1001, "fuser under temperature"},
    {1002, "fuser over temperature"},
    {1003, "fuser timing failure"},
    {1004, "fuser thermistor failure"},
    {1005, "adjusting print quality"},
    {1101, "toner empty"},
    {1102, "ink empty"},
    {1103, "print ribbon empty"},
    {1104, "toner almost empty"},
    {1105, "ink almost empty"},
    {1106, "print ribbon almost empty"},
    {1107, "waste toner receptacle almost full"},
    {1108, "waste ink receptacle almost full"},
    {1109, "waste toner receptacle full"},
    {1110, "waste ink receptacle full"},
    {1111, "drum life almost over"},
    {1112, "drum life over"},
    {1113, "developer almost empty"},
    {1114, "developer empty"},
    {1115, "toner cartridge missing"},
    {1301, "media path tray missing"},
    {1302, "media path tray almost full"},
    {1303, "media path tray full"},
    {1304, "cannot duplex media selected"},
    {1501, "interpreter memory increase"},
    {1502, "interpreter memory decrease"},
    {1503, "interpreter cartridge added"},
    {1504, "interpreter cartridge deleted"},
    {1505, "interpreter resource added"},
    {1506, "interpreter resource deleted"},
    {1507, "interpreter resource unavailable"},
    {1509, "interpreter complex page encountered"},
    {1801, "alert removal of binary change entry"},
};

// Group numbers 19 through 29 are not in the table, so 20 reads "group 20".
constexpr std::pair<std::int32_t, const char*> kAlertGroups[] = {
    {1, "other"},          {2, "unknown"},         {3, "storage"},           {4, "device"},
    {5, "general printer"}, {6, "cover"},          {7, "localization"},      {8, "input"},
    {9, "output"},         {10, "marker"},         {11, "marker supplies"},  {12, "marker colorant"},
    {13, "media path"},    {14, "channel"},        {15, "interpreter"},      {16, "console display"},
    {17, "console lights"}, {18, "alert"},         {30, "finisher device"},  {31, "finisher supply"},
    {32, "finisher supply media input"},           {33, "finisher attribute"},
};

// Only 1 through 7 have words; 0 reads "level 0".
constexpr std::pair<std::int32_t, const char*> kTrainingLevels[] = {
    {1, "other"},   {2, "unknown"},       {3, "untrained"},
    {4, "trained"}, {5, "field service"}, {6, "management"},
    {7, "no intervention"},
};

// Unlisted units such as 10 or 12 fall through to "unit N".
constexpr std::pair<std::int32_t, const char*> kCounterUnits[] = {
    {3, "ten-thousandths of an inch"}, {4, "micrometers"}, {5, "characters"}, {6, "lines"},
    {7, "impressions"},                {8, "sheets"},      {9, "dot rows"},   {11, "hours"},
    {16, "feet"},                      {17, "meters"},
};

// Returns the first matching entry, or nullptr. N is deduced from the array, so a table can grow
// without a count to update.
template <std::size_t N>
const char* lookup(const std::pair<std::int32_t, const char*> (&table)[N], std::int32_t key) {
    for (const auto& [number, words] : table) {
        if (number == key) return words;
    }
    return nullptr;
}
}  // namespace

std::string alert_code_text(std::int32_t code) {
    const char* words = lookup(kAlertCodes, code);
    // For example, 1508 is not in the table and reads "code 1508".
    return words != nullptr ? words : "code " + std::to_string(code);
}

std::string alert_group_text(std::int32_t group) {
    const char* words = lookup(kAlertGroups, group);
    return words != nullptr ? words : "group " + std::to_string(group);
}

std::string training_level_text(std::int32_t level) {
    const char* words = lookup(kTrainingLevels, level);
    // Negative levels such as -1 give an empty string rather than "level -1".
    return words != nullptr ? words : level < 0 ? "" : "level " + std::to_string(level);
}

// Returns a string literal. Only 3 is "critical", 4 and 5 are both "warning", and every other
// value, including 1 and 2, is "other".
const char* severity_text(std::int32_t severity) {
    switch (severity) {
        case 3: return "critical";
        case 4:
        case 5: return "warning";
        default: return "other";
    }
}

std::string counter_unit_text(std::int32_t unit) {
    const char* words = lookup(kCounterUnits, unit);
    // -1 gives an empty string; 10 gives "unit 10".
    return words != nullptr ? words : unit < 0 ? "" : "unit " + std::to_string(unit);
}

}  // namespace tolv::tool
