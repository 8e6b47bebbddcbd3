// The Printer MIB's numbers in words, as people who look after printers
// read them: alert codes, groups and training levels, counter units.
#pragma once

#include <cstdint>
#include <string>

namespace tolv::tool {

// prtAlertCode: "toner empty", "jam", "cover open", ...; "code N" for a
// code the MIB does not name.
std::string alert_code_text(std::int32_t code);
// prtAlertGroup: the part of the printer an alert is about ("input",
// "marker supplies", "cover", ...).
std::string alert_group_text(std::int32_t group);
// prtAlertTrainingLevel: who should act ("untrained", "trained", "field
// service", "management", ...); empty when the printer does not say.
std::string training_level_text(std::int32_t level);
// prtAlertSeverityLevel: "critical", "warning" (also for a warning that
// clears itself) or "other".
const char* severity_text(std::int32_t severity);
// prtMarkerCounterUnit, plural ("impressions", "sheets", ...).
std::string counter_unit_text(std::int32_t unit);

}  // namespace tolv::tool
