// The printer model the plug-in binds to, by the prefix of its sysObjectID.
#pragma once

namespace tolv::plugin {

// Encodes the model code "VT-QT58": seven ASCII arcs after the arc 7 that
// gives their number.
inline constexpr const char* kSupportedPrefix = "1.3.6.1.4.1.32473.1.1.2.1.3.7.86.84.45.81.84.53.56";
inline constexpr const char* kSupportedModelName = "Ventra QT58";

}  // namespace tolv::plugin
