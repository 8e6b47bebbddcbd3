#include "serve/fleet/manual_feed.h"

#include <algorithm>
#include <cctype>
#include <regex>
#include <string>

namespace tolv::tool {

namespace {
constexpr int kSheetFeedManual = 5;  // prtInputType

bool says_manual(const nlohmann::json& text) {
    if (!text.is_string()) return false;
    static const std::regex kWords(R"(\b(manual|bypass|by-pass|multi[- ]?purpose|mp ?tray|mpt)\b)",
                                   std::regex::icase | std::regex::optimize);
    return std::regex_search(text.get<std::string>(), kWords);
}
}  // namespace

bool is_manual_feed(const nlohmann::json& tray) {
    const nlohmann::json& type = tray.contains("type") ? tray["type"] : nlohmann::json();
    if (type.is_number_integer() && type.get<int>() == kSheetFeedManual) return true;
    return says_manual(tray.value("name", nlohmann::json())) || says_manual(tray.value("description", nlohmann::json()));
}

}  // namespace tolv::tool
