#include "serve/fleet/fleet_file.h"

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string_view>

#include "serve/fleet/printer_address.h"
#include "serve/private_file.h"
#include "reading/text_escape.h"
#include "tool_error.h"

namespace tolv::tool {

namespace {
// Reads one file's nodes; every refusal names the file and the line.
class Reader {
public:
    explicit Reader(std::string name) : name_(std::move(name)) {}

    [[noreturn]] void refuse(const YAML::Node& at, const std::string& why) const { refuse_at(at.Mark(), why); }
    [[noreturn]] void refuse_at(const YAML::Mark& mark, const std::string& why) const {
        throw ToolError(name_ + (mark.is_null() ? "" : ":" + std::to_string(mark.line + 1)) + ": " + why);
    }

    // The pairs of a mapping, each key once and among `known`. Within a
    // credential set (`quote` false) an unknown key is not quoted: a value
    // written one line too far left reads as a key, and it may be a secret.
    std::vector<std::pair<std::string, YAML::Node>> pairs(const YAML::Node& map, const std::string& what,
                                                          const std::vector<std::string>& known,
                                                          bool quote = true) const {
        if (!map.IsMap()) refuse(map, what + " is a mapping of keys to values");
        std::vector<std::pair<std::string, YAML::Node>> read;
        std::set<std::string> seen;
        for (const auto& pair : map) {
            const std::string key = scalar(pair.first, "a key");
            if (!known.empty() && std::find(known.begin(), known.end(), key) == known.end()) {
                std::string list;
                for (const std::string& k : known) list += (list.empty() ? "" : ", ") + k;
                refuse(pair.first, (quote ? "unknown key \"" + escape_text(key) + "\"" : std::string("an unknown key")) +
                                       " in " + what + " (" + list + ")");
            }
            if (!seen.insert(key).second) refuse(pair.first, "\"" + escape_text(key) + "\" is given twice in " + what);
            read.emplace_back(key, pair.second);
        }
        return read;
    }

    // A scalar's text; a secret's value is never quoted in a refusal.
    std::string scalar(const YAML::Node& node, const std::string& what) const {
        if (!node.IsScalar()) refuse(node, what + " must be a single value");
        return node.Scalar();
    }

    // One of the values `allowed`; a credential set's values are never
    // quoted (a pass phrase given as the level would be one).
    std::string one_of(const YAML::Node& node, const std::string& what, const std::vector<std::string>& allowed) const {
        const std::string value = scalar(node, what);
        if (std::find(allowed.begin(), allowed.end(), value) != allowed.end()) return value;
        std::string list;
        for (const std::string& a : allowed) list += (list.empty() ? "" : " | ") + a;
        refuse(node, what + " must be " + list);
    }

    bool flag(const YAML::Node& node, const std::string& what) const {
        bool value = false;
        if (!node.IsScalar() || !YAML::convert<bool>::decode(node, value)) refuse(node, what + " is true or false");
        return value;
    }

    // yaml-cpp takes a quote left open as running to the end of the file,
    // which would swallow every entry after it into one value.
    void refuse_open_quotes(const YAML::Node& node, const std::string& text) const {
        if (node.IsMap()) {
            for (const auto& pair : node) {
                refuse_open_quotes(pair.first, text);
                refuse_open_quotes(pair.second, text);
            }
        } else if (node.IsSequence()) {
            for (const YAML::Node& item : node) refuse_open_quotes(item, text);
        } else if (node.IsScalar() && !is_closed(text, node.Mark().pos)) {
            refuse(node, "a quote opened here is never closed");
        }
    }

private:
    // False only for a quoted scalar at `position` (after its tag and
    // anchor, if any) that has no closing quote.
    static bool is_closed(const std::string& text, int position) {
        if (position < 0) return true;
        std::size_t at = static_cast<std::size_t>(position);
        while (at < text.size() && (text[at] == '!' || text[at] == '&')) {
            at = text.find_first_of(" \t\r\n", at);
            if (at == std::string::npos) return true;
            at = text.find_first_not_of(" \t\r\n", at);
            if (at == std::string::npos) return true;
        }
        if (at >= text.size()) return true;
        const char quote = text[at];
        if (quote != '"' && quote != '\'') return true;
        for (std::size_t i = at + 1; i < text.size(); ++i) {
            if (quote == '"' && text[i] == '\\') {
                ++i;  // an escaped character, perhaps a quote
            } else if (text[i] == quote) {
                if (quote == '\'' && i + 1 < text.size() && text[i + 1] == '\'') {
                    ++i;  // '' is a quote inside single quotes
                } else {
                    return true;
                }
            }
        }
        return false;
    }

    std::string name_;
};

// The largest fleet file read, and the most nodes in it: some 30,000
// printers. Reading a file within them takes a moment, so that a reload
// never holds the signal thread for long.
constexpr std::size_t kLargestFile = 4 * 1024 * 1024;
constexpr std::size_t kMostNodes = 200000;

// Walks the file's events before it is loaded: an alias (*NAME) stands for
// a whole earlier node, and a few lines of them make billions of nodes to
// walk ("billion laughs"); a fleet file needs none.
class ShapeCheck : public YAML::EventHandler {
public:
    explicit ShapeCheck(const Reader& reader) : reader_(reader) {}
    void OnDocumentStart(const YAML::Mark&) override {}
    void OnDocumentEnd() override {}
    void OnNull(const YAML::Mark& mark, YAML::anchor_t) override { count(mark); }
    void OnAlias(const YAML::Mark& mark, YAML::anchor_t) override {
        reader_.refuse_at(mark, "a YAML alias (*NAME); the fleet file takes none: write the value out");
    }
    void OnScalar(const YAML::Mark& mark, const std::string&, YAML::anchor_t, const std::string&) override {
        count(mark);
    }
    void OnSequenceStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t, YAML::EmitterStyle::value) override {
        count(mark);
    }
    void OnSequenceEnd() override {}
    void OnMapStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t, YAML::EmitterStyle::value) override {
        count(mark);
    }
    void OnMapEnd() override {}

private:
    void count(const YAML::Mark& mark) {
        if (++nodes_ > kMostNodes) {
            reader_.refuse_at(mark, "more than " + std::to_string(kMostNodes) + " YAML nodes; a fleet file holds fewer");
        }
    }
    const Reader& reader_;
    std::size_t nodes_ = 0;
};

// A set's max_bindings: the most bindings one GetBulk asks its printers
// to answer with.
int read_max_bindings(const Reader& reader, const YAML::Node& node) {
    int value = 0;
    if (!node.IsScalar() || !YAML::convert<int>::decode(node, value) || value < 1 || value > 256) {
        reader.refuse(node, "max_bindings is a whole number from 1 to 256");
    }
    return value;
}

const std::vector<std::string> kSetKeys = {"version",         "community",     "default",         "user",
                                           "level",           "auth_protocol", "auth_passphrase", "priv_protocol",
                                           "priv_passphrase", "context",   "max_bindings"};
const std::vector<std::string> kV3Keys = {"user",          "level",           "auth_protocol", "auth_passphrase",
                                          "priv_protocol", "priv_passphrase", "context"};

// One credential set over the command line's options.
SnmpOptions read_set(const Reader& reader, const std::string& name, const YAML::Node& node,
                     const SnmpOptions& command_line, bool& is_default, bool& holds_secret) {
    const std::string what = "the credentials \"" + escape_text(name) + "\"";
    std::map<std::string, YAML::Node> keys;
    for (auto& [key, value] : reader.pairs(node, what, kSetKeys, false)) keys.emplace(key, value);
    if (!keys.count("version")) reader.refuse(node, what + " need a version (1, 2c or 3)");
    SnmpOptions options = command_line;
    options.version = reader.one_of(keys["version"], "version", {"1", "2c", "3"});
    is_default = keys.count("default") && reader.flag(keys["default"], "default");
    const auto refuse_key = [&](const std::string& key, const std::string& why) {
        reader.refuse(keys[key], "\"" + key + "\" " + why + " (in " + what + ")");
    };
    if (keys.count("max_bindings")) {
        if (options.version != "2c") refuse_key("max_bindings", "is for version 2c, which reads with GetBulk");
        options.max_bindings = read_max_bindings(reader, keys["max_bindings"]);
    }
    if (options.version != "3") {
        for (const std::string& key : kV3Keys) {
            if (keys.count(key)) refuse_key(key, "is for version 3; version " + options.version + " has a community");
        }
        if (!keys.count("community")) reader.refuse(node, what + " need a community (version " + options.version + ")");
        options.community = reader.scalar(keys["community"], "community");
        if (options.community.empty()) refuse_key("community", "is empty");
        holds_secret = true;
        return options;
    }
    if (keys.count("community")) refuse_key("community", "is for versions 1 and 2c; version 3 has a user");
    if (!keys.count("user")) reader.refuse(node, what + " need a user (version 3)");
    options.security_name = reader.scalar(keys["user"], "user");
    if (options.security_name.empty()) refuse_key("user", "is empty");
    options.security_level = keys.count("level")
                                 ? reader.one_of(keys["level"], "level", {"noAuthNoPriv", "authNoPriv", "authPriv"})
                                 : "noAuthNoPriv";
    options.context = keys.count("context") ? reader.scalar(keys["context"], "context") : "";
    const bool auth = options.security_level != "noAuthNoPriv", priv = options.security_level == "authPriv";
    // The keys of a level above the set's are a slip: the set would send
    // less protection than its author meant.
    const auto read_pair = [&](bool used, const std::string& protocol_key, const std::vector<std::string>& protocols,
                               const std::string& phrase_key, std::string& protocol, std::string& phrase) {
        for (const std::string& key : {protocol_key, phrase_key}) {
            if (!used && keys.count(key)) refuse_key(key, "is not used at level " + options.security_level);
            if (used && !keys.count(key)) {
                reader.refuse(node, what + " need " + key + " (level " + options.security_level + ")");
            }
        }
        if (!used) return;
        protocol = reader.one_of(keys[protocol_key], protocol_key, protocols);
        phrase = reader.scalar(keys[phrase_key], phrase_key);
        if (phrase.size() < 8) refuse_key(phrase_key, "needs at least 8 characters");
        holds_secret = true;
    };
    read_pair(auth, "auth_protocol", {"MD5", "SHA"}, "auth_passphrase", options.auth_protocol, options.auth_passphrase);
    read_pair(priv, "priv_protocol", {"DES", "AES"}, "priv_passphrase", options.priv_protocol, options.priv_passphrase);
    try {
        options.usm_settings();  // what the plug-in can carry: lengths of the fields
    } catch (const ToolError& too_long) {
        reader.refuse(node, std::string(too_long.what()) + " (in " + what + ")");
    }
    return options;
}

}  // namespace

FleetFile::FleetFile(SnmpOptions command_line) : command_line_(std::move(command_line)) {}

FleetFile FleetFile::load(const std::string& path, const SnmpOptions& command_line) {
    std::string text;
    try {
        text = read_private_file(path, kLargestFile);
    } catch (const ToolError& refused) {
        throw ToolError(std::string("the fleet file ") + refused.what());
    }
    FleetFile fleet = parse(text, path, command_line);
    // An emptied file is a slip (a failed copy, a truncating editor), never
    // a fleet: taken as one, it would drop every printer and its series.
    if (fleet.sets_.empty() && fleet.addresses_.empty() && fleet.ranges_.empty()) {
        throw ToolError(path + ": the fleet file is empty (no credentials, no printers)");
    }
    return fleet;
}

FleetFile FleetFile::parse(const std::string& file_text, const std::string& name, const SnmpOptions& command_line) {
    const Reader reader(name);
    // yaml-cpp skips a UTF-8 byte order mark and counts its positions after
    // it; so does the quote check below.
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    const std::string text = file_text.rfind(kByteOrderMark, 0) == 0 ? file_text.substr(3) : file_text;
    std::vector<YAML::Node> documents;
    try {
        std::istringstream events(text);
        YAML::Parser parser(events);
        ShapeCheck shape(reader);
        while (parser.HandleNextDocument(shape)) {
        }
        documents = YAML::LoadAll(text);
    } catch (const YAML::Exception& bad) {
        throw ToolError(name + ":" + std::to_string(bad.mark.line + 1) + ": not YAML: " + bad.msg);
    }
    // A second document would otherwise be left unread without a word (an
    // empty one after a last "---" holds nothing to lose).
    for (std::size_t i = 1; i < documents.size(); ++i) {
        if (!documents[i].IsNull()) reader.refuse(documents[i], "a second YAML document; the fleet file is one document");
    }
    const YAML::Node root = documents.empty() ? YAML::Node() : documents.front();
    reader.refuse_open_quotes(root, text);
    FleetFile fleet(command_line);
    if (root.IsNull()) return fleet;
    std::map<std::string, YAML::Node> sections;
    for (auto& [key, value] : reader.pairs(root, "the fleet file", {"credentials", "printers"})) {
        sections.emplace(key, value);
    }

    int default_line = 0;
    if (sections.count("credentials") && !sections["credentials"].IsNull()) {
        for (auto& [set_name, node] : reader.pairs(sections["credentials"], "credentials", {})) {
            bool is_default = false;
            fleet.sets_[set_name] = read_set(reader, set_name, node, command_line, is_default, fleet.holds_secret_);
            if (!is_default) continue;
            if (!fleet.default_set_.empty()) {
                reader.refuse(node, "\"" + escape_text(set_name) + "\" and \"" + escape_text(fleet.default_set_) + "\" (line " +
                                        std::to_string(default_line) + ") are both the default; at most one set is");
            }
            fleet.default_set_ = set_name;
            default_line = node.Mark().line + 1;
        }
    }

    if (!sections.count("printers") || sections["printers"].IsNull()) return fleet;
    const YAML::Node& printers = sections["printers"];
    if (!printers.IsSequence()) reader.refuse(printers, "printers is a list (each entry begins with \"- \")");
    std::map<std::string, int> lines;  // address or range -> its line, for one named twice
    for (const YAML::Node& entry : printers) {
        std::map<std::string, YAML::Node> keys;
        for (auto& [key, value] : reader.pairs(entry, "a printer", {"address", "range", "credentials"})) {
            keys.emplace(key, value);
        }
        if (keys.count("address") == keys.count("range")) {
            reader.refuse(entry, "a printer entry has either an address or a range");
        }
        std::string credentials;
        if (keys.count("credentials")) {
            credentials = reader.scalar(keys["credentials"], "credentials");
            if (!fleet.sets_.count(credentials)) {
                // Not quoted: a community written here by mistake would be.
                std::string names;
                for (const auto& set : fleet.sets_) names += (names.empty() ? "" : ", ") + escape_text(set.first);
                reader.refuse(keys["credentials"], "no credential set has that name (" +
                                                       (names.empty() ? std::string("the file has none") : "sets: " + names) + ")");
            }
        }
        const bool is_address = keys.count("address") != 0;
        const YAML::Node& where = is_address ? keys["address"] : keys["range"];
        std::string canonical;
        try {
            if (is_address) {
                canonical = printer_address(reader.scalar(where, "address"));
            } else {
                fleet.ranges_.push_back({AddressRange::parse(reader.scalar(where, "range")), credentials});
                canonical = fleet.ranges_.back().range.text();
            }
        } catch (const ToolError& bad) {
            reader.refuse(where, bad.what());
        }
        const int line = where.Mark().line + 1;
        if (const auto [at, added] = lines.emplace(canonical, line); !added) {
            reader.refuse(where, canonical + " is listed twice (first at line " + std::to_string(at->second) + ")");
        }
        if (is_address) {
            fleet.addresses_.push_back(canonical);
            fleet.printer_credentials_[canonical] = credentials;
        }
    }
    return fleet;
}

SnmpOptions FleetFile::with_set(const std::string& name) const {
    const std::string& chosen = name.empty() ? default_set_ : name;
    return chosen.empty() ? command_line_ : sets_.at(chosen);
}

SnmpOptions FleetFile::options_for(const std::string& address) const { return with_set(set_for(address)); }

std::string FleetFile::set_for(const std::string& address) const {
    if (const auto printer = printer_credentials_.find(address); printer != printer_credentials_.end()) {
        return printer->second.empty() ? default_set_ : printer->second;
    }
    const Range* narrowest = nullptr;
    for (const Range& range : ranges_) {
        if (range.range.contains(address) &&
            (narrowest == nullptr || range.range.prefix_length() > narrowest->range.prefix_length())) {
            narrowest = &range;
        }
    }
    return narrowest != nullptr && !narrowest->credentials.empty() ? narrowest->credentials : default_set_;
}

bool FleetFile::allows(const std::string& address) const {
    if (printer_credentials_.count(address)) return true;
    for (const Range& range : ranges_) {
        if (range.range.contains(address)) return true;
    }
    return false;
}

std::optional<SnmpOptions> FleetFile::credentials_for(const std::string& address, const std::string& auth_name) const {
    if (!allows(address)) return std::nullopt;
    if (!auth_name.empty() && auth_name != set_for(address)) return std::nullopt;
    return options_for(address);
}

std::optional<SnmpOptions> FleetFile::credential_set(const std::string& name) const {
    const auto set = sets_.find(name);
    if (set == sets_.end()) return std::nullopt;
    return set->second;
}

}  // namespace tolv::tool
