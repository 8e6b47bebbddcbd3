/*
 * Lists each page counter that fell between two polls of one printer: every marker of the newer
 * poll is paired with each older marker carrying the same "marker" value, and their lifeCount and
 * powerOnCount are compared.
 */
#include "serve/fleet/counter_resets.h"

namespace tolv::tool {

using nlohmann::json;

std::vector<std::string> counter_resets(const PrinterPoll& before, const PrinterPoll& now) {
    std::vector<std::string> resets;
    if (!before.has("markers") || !now.has("markers")) return resets;
    const json markers_before = before.report()["markers"];
    const json markers_now = now.report()["markers"];
    for (const json& marker : markers_now) {
        for (const json& earlier : markers_before) {
            if (earlier["marker"] != marker["marker"]) continue;
            for (const char* counter : {"lifeCount", "powerOnCount"}) {
                const json& was = earlier[counter];
                const json& is = marker[counter];
                // A counter that is missing or not a number on either side is skipped, and so is
                // one that stayed or grew: 254310 -> 12 is a reset, 12 -> 12 is not.
                if (!was.is_number() || !is.is_number() || is.get<double>() >= was.get<double>()) continue;
                resets.push_back("marker " + marker["marker"].dump() + ": " +
                                 (std::string(counter) == "lifeCount" ? "life count " : "power-on count ") +
                                 was.dump() + " -> " + is.dump() + " " + marker["unitText"].get<std::string>());
            }
        }
    }
    return resets;
}

}  // namespace tolv::tool
