// The text a person reads: each report of printer_report.h as tables and
// level bars. Texts from the printer arrive escaped already.
#pragma once

#include <nlohmann/json.hpp>
#include <ostream>

namespace tolv::tool {

void print_find(std::ostream& out, const nlohmann::json& report);
void print_options(std::ostream& out, const nlohmann::json& report);
void print_status(std::ostream& out, const nlohmann::json& report);
void print_jobs(std::ostream& out, const nlohmann::json& report);
void print_charsets(std::ostream& out, const nlohmann::json& report);

// "[##########----------]  50%" for a percent, or the printer's word for a
// level it does not give in numbers.
std::string level_bar(const nlohmann::json& percent, const std::string& level_text, int width = 20);

}  // namespace tolv::tool
