// The manual-feed tray (a bypass or multi-purpose tray) is empty in normal
// use: its level raises no warning in the fleet.
#pragma once

#include <nlohmann/json.hpp>

namespace tolv::tool {

// prtInputType 5 (sheetFeedManual), or a name or description that says
// manual, bypass or multi-purpose ("MP tray", "MPT").
bool is_manual_feed(const nlohmann::json& tray);

}  // namespace tolv::tool
