#include "serve/fleet/manual_feed.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace tolv::tool {

namespace {
constexpr int kSheetFeedManual = 5;  // prtInputType

// A word of the text, whole (not inside another word), in any case. Plain
// searching: std::regex fills a locale cache on first use, which polls on
// many threads would race on.
bool says_manual(const nlohmann::json& text) {
    if (!text.is_string()) return false;
    std::string lower = text.get<std::string>();
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const auto word_edge = [&lower](std::size_t at) {
        return at >= lower.size() || !std::isalnum(static_cast<unsigned char>(lower[at]));
    };
    for (const char* word : {"manual", "bypass", "by-pass", "multi-purpose", "multi purpose", "multipurpose",
                             "mp tray", "mptray", "mpt"}) {
        const std::size_t length = std::char_traits<char>::length(word);
        for (std::size_t at = lower.find(word); at != std::string::npos; at = lower.find(word, at + 1)) {
            if ((at == 0 || word_edge(at - 1)) && word_edge(at + length)) return true;
        }
    }
    return false;
}
}  // namespace

bool is_manual_feed(const nlohmann::json& tray) {
    const nlohmann::json& type = tray.contains("type") ? tray["type"] : nlohmann::json();
    if (type.is_number_integer() && type.get<int>() == kSheetFeedManual) return true;
    return says_manual(tray.value("name", nlohmann::json())) || says_manual(tray.value("description", nlohmann::json()));
}

}  // namespace tolv::tool
