/*
 * Turns read values into the line format snmpsimd serves and writes them as a recording file. Each
 * RawValue's tag picks a numeric type, written with either its received text or its octets in
 * lower-case hex. write_snmprec orders the lines by OID arcs, keeps one line per OID and writes
 * them out.
 */
#include "reading/snmprec_record.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <utility>

#include "tool_error.h"

namespace tolv::tool {

namespace {
// The octets as snmpsimd's hexadecimal values hold them: two digits each.
std::string hex_of(const std::string& octets) {
    // Two lower-case digits per octet with no separator, so the octets 0x0A and 0xFF become
    // "0aff".
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char octet : octets) {
        out += kDigits[octet >> 4];
        out += kDigits[octet & 0x0F];
    }
    return out;
}

bool printable(const std::string& octets) {
    if (!octets.empty() && (octets.front() == ' ' || octets.back() == ' ')) return false;
    // Only bytes from space to tilde pass, so any byte above 0x7E, UTF-8 text included, sends the
    // value to hex.
    return std::all_of(octets.begin(), octets.end(), [](unsigned char c) { return c >= 0x20 && c < 0x7F; });
}

// The arcs of a numeric OID (with or without its leading dot).
std::vector<unsigned long> arcs_of(const std::string& oid) {
    std::vector<unsigned long> arcs;
    // Starts past any leading dot and reads each arc up to the next dot, the last up to the end,
    // so ".1.3.6" gives {1, 3, 6}.
    for (std::size_t at = oid.rfind('.', 0) == 0 ? 1 : 0; at < oid.size();) {
        const std::size_t dot = std::min(oid.find('.', at), oid.size());
        arcs.push_back(std::strtoul(oid.substr(at, dot - at).c_str(), nullptr, 10));
        at = dot + 1;
    }
    return arcs;
}

// "TAG|VALUE" as snmpsimd reads it back.
std::string tagged(const RawValue& value) {
    switch (value.tag) {
        case 0x02: return "2|" + value.received;
        case 0x04: return printable(value.received) ? "4|" + value.received : "4x|" + hex_of(value.received);
        case 0x05: return "5|";
        case 0x06: return "6|" + value.received;
        // IpAddress and Opaque are always written as hex of their octets; an OID's received form
        // already lacks the leading dot.
        case 0x40: return "64x|" + hex_of(value.received);
        case 0x41: return "65|" + value.received;
        case 0x42: return "66|" + value.received;
        case 0x43: return "67|" + value.received;
        case 0x44: return "68x|" + hex_of(value.received);
        case 0x46: return "70|" + value.received;
        // Exception tags and unknown types give an empty string, which callers take as a value not
        // to record.
        default: return "";
    }
}
}  // namespace

const std::vector<std::string>& recorded_subtrees() {
    static const std::vector<std::string> kSubtrees = {
        "1.3.6.1.2.1.1",      // system
        "1.3.6.1.2.1.25",     // Host Resources
        "1.3.6.1.2.1.43",     // Printer MIB
        "1.3.6.1.2.1.47",     // ENTITY-MIB
        "1.3.6.1.4.1.46712",  // the supported model's own objects
    };
    return kSubtrees;
}

std::string snmprec_line(const RawValue& value) {
    const std::string tag_and_value = tagged(value);
    if (tag_and_value.empty()) return "";
    return (value.oid.rfind('.', 0) == 0 ? value.oid.substr(1) : value.oid) + "|" + tag_and_value;
}

std::size_t write_snmprec(const std::string& path, const std::vector<RawValue>& values) {
    std::vector<std::pair<std::vector<unsigned long>, std::string>> lines;
    for (const RawValue& value : values) {
        std::string line = snmprec_line(value);
        if (!line.empty()) lines.emplace_back(arcs_of(value.oid), std::move(line));
    }
    // Arcs compare as numbers, so 1.3.6.1.2.1.1.9 sorts before 1.3.6.1.2.1.1.10, unlike a text
    // sort.
    std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const auto same_oid = [](const auto& a, const auto& b) { return a.first == b.first; };
    // Because the sort is stable, for an OID that appears more than once, the line kept is the
    // first one read.
    lines.erase(std::unique(lines.begin(), lines.end(), same_oid), lines.end());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const auto& line : lines) out << line.second << '\n';
    out.close();
    // Checked after close, so a failed open, write or flush all show as this one error.
    if (!out) throw ToolError("cannot write the recording " + path);
    return lines.size();
}

}  // namespace tolv::tool
