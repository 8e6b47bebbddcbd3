/*
 * Reads SNMP values from an agent through the communication library and turns each into the type
 * name and text that Net-SNMP's tools print, while keeping its tag and octets as received. Every
 * read starts from prepared(), which builds a fresh GetData bound to one address with the options'
 * version, security, port, time-out and retries. raw_get uses one GetData per OID, raw_walk one
 * per subtree, and read_system_group one for three columns. Library objects are held in Owned
 * pointers, so release() runs on every path, thrown errors included.
 */
#include "reading/raw_values.h"

#include <cinttypes>
#include <cstdio>
#include <memory>

#include "reading/plugin_library.h"
#include "reading/printer_session.h"
#include "reading/text_escape.h"
#include "tool_error.h"
#include "tolvcomm/ptr_list.h"

namespace tolv::tool {

namespace {
// Deleter for std::unique_ptr that hands library objects back through their own release() rather
// than delete.
struct Releaser {
    template <class T>
    void operator()(T* object) const {
        object->release();
    }
};
template <class T>
using Owned = std::unique_ptr<T, Releaser>;

IPmcNetworkAddress::EProtocol protocol_of(const std::string& address) {
    switch (transport_of(address)) {
        case 2: return IPmcNetworkAddress::IPX;
        case 5: return IPmcNetworkAddress::IPv6;
        default: return IPmcNetworkAddress::IPv4;
    }
}

// Builds a GetData bound to the address and throws ToolError when creation, the address check or
// init fails, so any object returned is ready for add_oid_string.
Owned<IPmcGetData> prepared(const std::string& address, const SnmpOptions& options) {
    std::int32_t code = 0;
    Owned<IPmcGetData> data(comm().create_get_data(&code));
    if (!data) throw ToolError("out of memory", code);
    if (!options.community.empty()) data->set_community(options.community.c_str());
    const JOVUSMSettings usm = options.usm_settings();
    const IPmcNetworkAddress::EProtocol protocol = protocol_of(address);
    IPmcNetworkAddress::EProtocol form = IPmcNetworkAddress::Unspecified;
    // The library's own parse of the address must succeed and agree with the protocol guessed from
    // its text; otherwise the address is refused before init.
    if (data->get_address_protocol(address.c_str(), &form) != 0 || form != protocol) {
        throw ToolError("bad address \"" + address + "\" (an IPv4, IPv6 or IPX address; a port goes in -p)", -2);
    }
    const int snmp_port = protocol == IPmcNetworkAddress::IPX ? 36879 : 161;
    const auto port = static_cast<std::uint16_t>(options.port != 0 ? options.port : snmp_port);
    code = data->init(address.c_str(), protocol, port, options.jov_version(), usm.securityName, usm.securityLevel,
                      usm.authProtocol, usm.privProtocol, usm.authPassphrase, usm.privPassphrase, usm.contextName,
                      static_cast<std::int32_t>(options.timeout_ms()), options.retries, 0);
    if (code != 0) throw ToolError("bad address \"" + address + "\"", code);
    if (options.v2c()) data->set_table_reading(0);  // SNMPv2c messages; the subtree walk asks with GetNext
    return data;
}

// Copies the value's octets verbatim, embedded zero bytes included, because the length comes from
// the library; no bytes gives an empty string.
std::string bytes_of(const IPmsValue* value) {
    std::uint32_t length = 0;
    const std::uint8_t* bytes = value->get_bytes(&length, nullptr);
    return bytes != nullptr ? std::string(reinterpret_cast<const char*>(bytes), length) : std::string();
}

std::string text_of(const IPmsValue* value) {
    std::int32_t code = 0;
    Owned<IPmcByteString> text(value->to_text(&code));
    return text && text->get_data() != nullptr ? std::string(text->get_data(), text->get_length()) : std::string();
}

// Net-SNMP style hex prints each octet as two upper-case digits and a space, so {0x01, 0xFF}
// becomes "01 FF ". The buffer of 4 holds those three characters plus the terminator.
std::string hex_of(const std::string& bytes) {
    std::string out;
    char octet[4];
    for (const unsigned char c : bytes) {
        std::snprintf(octet, sizeof octet, "%02X ", c);
        out += octet;
    }
    return out;
}

// A text prints as STRING only when it has no control characters other than newline, carriage
// return and tab, has no DEL, and is valid UTF-8; anything else goes out as Hex-STRING.
bool printable(const std::string& bytes) {
    for (const unsigned char c : bytes) {
        if ((c < 0x20 && c != '\n' && c != '\r' && c != '\t') || c == 0x7F) return false;
    }
    return is_valid_utf8(bytes);
}

// Timeticks count hundredths of a second: 8640000 is a day, 360000 an hour, 6000 a minute. 9000123
// gives "(9000123) 1 day, 1:00:01.23", because 360123 is left after the day.
std::string ticks(std::uint32_t value) {
    char text[64];
    const std::uint32_t days = value / 8640000;
    const std::uint32_t rest = value % 8640000;
    std::snprintf(text, sizeof text, "(%" PRIu32 ") %" PRIu32 " day%s, %" PRIu32 ":%02" PRIu32 ":%02" PRIu32
                  ".%02" PRIu32, value, days, days == 1 ? "" : "s", rest / 360000, rest / 6000 % 60,
                  rest / 100 % 60, rest % 100);
    return text;
}

// Dispatches on the value's BER tag. type stays empty for the exception tags 0x80 to 0x82, so
// net_snmp_line prints the message alone, and value stays empty for NULL, which prints just
// "NULL". received holds what snmprec_line writes back: decimal numbers, raw octets, or OID arcs
// without the leading dot.
RawValue raw_of(const std::string& oid, const IPmsValue* value) {
    RawValue raw;
    raw.oid = "." + oid;
    raw.tag = static_cast<std::uint8_t>(value->get_type());
    std::int32_t code = 0;
    switch (value->get_type()) {
        case 0x02: raw.type = "INTEGER"; raw.value = raw.received = std::to_string(value->get_int32(&code)); break;
        case 0x04: {
            raw.received = bytes_of(value);
            if (printable(raw.received)) {
                raw.type = "STRING";
                raw.value = "\"" + raw.received + "\"";
            } else {
                raw.type = "Hex-STRING";
                raw.value = hex_of(raw.received);
            }
            break;
        }
        case 0x05: raw.type = "NULL"; break;
        case 0x06: raw.type = "OID"; raw.received = text_of(value); raw.value = "." + raw.received; break;
        // An IpAddress is shown as the library's text but kept as raw octets, which the recorder
        // writes in hex.
        case 0x40: raw.type = "IpAddress"; raw.value = text_of(value); raw.received = bytes_of(value); break;
        case 0x41: raw.type = "Counter32"; raw.value = raw.received = std::to_string(value->get_uint32(&code)); break;
        case 0x42: raw.type = "Gauge32"; raw.value = raw.received = std::to_string(value->get_uint32(&code)); break;
        case 0x43:
            raw.type = "Timeticks";
            raw.value = ticks(value->get_uint32(&code));
            raw.received = std::to_string(value->get_uint32(&code));
            break;
        case 0x44: raw.type = "OPAQUE"; raw.received = bytes_of(value); raw.value = hex_of(raw.received); break;
        case 0x46:
            raw.type = "Counter64";
            // Counter64 arrives as two 32-bit halves; a high half of 1 and a low half of 5 give
            // 4294967301.
            raw.value = raw.received = std::to_string((static_cast<std::uint64_t>(value->get_high32(&code)) << 32) |
                                                      value->get_low32(&code));
            break;
        case 0x80: raw.value = "No Such Object available on this agent at this OID"; break;
        case 0x81: raw.value = "No Such Instance currently exists at this OID"; break;
        case 0x82: raw.value = "No more variables left in this MIB View (It is past the end of the MIB tree)"; break;
        default: raw.type = "UNKNOWN"; raw.value = text_of(value); break;
    }
    return raw;
}
}  // namespace

std::string net_snmp_line(const RawValue& value) {
    if (value.type.empty()) return value.oid + " = " + value.value;
    if (value.value.empty()) return value.oid + " = " + value.type;
    return value.oid + " = " + value.type + ": " + value.value;
}

std::vector<RawValue> raw_get(const std::string& address, const std::vector<std::string>& oids,
                              const SnmpOptions& options) {
    std::vector<RawValue> out;
    for (const std::string& oid : oids) {
        // Each OID gets its own GetData and so its own request; if a later OID fails, the throw
        // discards the values already read.
        Owned<IPmcGetData> data = prepared(address, options);
        const std::string name = oid.size() > 1 && oid[0] == '.' ? oid.substr(1) : oid;
        if (data->add_oid_string(name.c_str(), false) != 0) throw ToolError("\"" + oid + "\" is no OID");
        IPmsValue* value = nullptr;
        const std::int32_t code = data->get_value(&value);
        if (code == -7) {  // the agent has no such object
            // Built to match the row raw_of gives for tag 0x80: it has no type, so net_snmp_line
            // prints the message alone and snmprec_line skips it.
            out.push_back({"." + name, "", "No Such Object available on this agent at this OID", 0x80, ""});
            continue;
        }
        if (code != 0) throw ToolError(describe_failure(code, address, "get"), code);
        Owned<IPmsValue> held(value);
        out.push_back(raw_of(name, value));
    }
    return out;
}

namespace {
// One subtree onto `out`; the code of a walk that did not finish.
std::int32_t walk_subtree(const std::string& address, const std::string& root, const SnmpOptions& options,
                          std::vector<RawValue>* out) {
    Owned<IPmcGetData> data = prepared(address, options);
    const std::string name = root.size() > 1 && root[0] == '.' ? root.substr(1) : root;
    if (data->add_oid_string(name.c_str(), false) != 0) throw ToolError("\"" + root + "\" is no OID");
    std::int32_t code = 0;
    Owned<IPmcPtrList<IPmsPdu>> rows(comm().create_pdu_list(&code));
    // get_data fills rows with the walk's PDUs and returns nonzero when it stopped early; the rows
    // gathered before the stop are still appended below.
    const std::int32_t unfinished = data->get_data(rows.get(), name.c_str());
    IPmcPtrListIterator* it = rows->create_iterator(&code);
    for (IPmsPdu* row; it != nullptr && (row = rows->get_at(it)) != nullptr; rows->next(it)) {
        const IPmsVarBind* binding = row->get_bindings() != nullptr ? row->get_bindings()->get(0) : nullptr;
        if (binding != nullptr) out->push_back(raw_of(text_of(binding->get_oid()->as_value()), binding->get_value()));
    }
    if (it != nullptr) rows->release_iterator(it);
    return unfinished;
}
}  // namespace

std::vector<RawValue> raw_walk(const std::string& address, const std::vector<std::string>& roots,
                               const SnmpOptions& options, std::int32_t* unfinished) {
    std::vector<RawValue> out;
    *unfinished = 0;
    for (const std::string& root : roots) {
        if ((*unfinished = walk_subtree(address, root, options, &out)) != 0) break;
    }
    // An error throws only when no subtree gave any row. If the first subtree yields 40 rows and
    // the second then fails, those 40 rows return with the failure's code.
    if (*unfinished != 0 && out.empty()) throw ToolError(describe_failure(*unfinished, address, "walk"), *unfinished);
    return out;
}

SystemGroup read_system_group(const std::string& address, const SnmpOptions& options) {
    Owned<IPmcGetData> data = prepared(address, options);
    // As the columns of a table, the three objects come back in one
    // GetNextRequest at their instance .0; the first row is all we want.
    for (const char* column : {"1.3.6.1.2.1.1.1", "1.3.6.1.2.1.1.5", "1.3.6.1.2.1.1.6"}) {
        data->add_oid_string(column, false);
    }
    // For the row it is handed, records one text per binding in binding order, an empty text for
    // any value that is not an OCTET STRING, and returns false from on_row.
    struct FirstRow final : IPmcRowVisitor {
        std::vector<std::string> texts;
        bool on_row(IPmsPdu* row) override {
            const IPmsVarBindList* bindings = row->get_bindings();
            for (std::uint32_t i = 0; bindings != nullptr && i < bindings->get_count(); ++i) {
                const IPmsValue* value = bindings->get(i)->get_value();
                const bool text = value != nullptr && value->get_type() == 0x04;  // else noSuchInstance
                texts.push_back(text ? bytes_of(value) : std::string());
            }
            return false;
        }
    } row;
    const std::int32_t code = data->get_table(&row, true);
    if (code != 0 && row.texts.empty()) throw ToolError(describe_failure(code, address, "reading the system group"), code);
    // Pads to exactly three entries, so the indexing below stays in range when fewer bindings
    // arrived; each missing text is empty.
    row.texts.resize(3);
    return {row.texts[0], row.texts[1], row.texts[2]};
}

std::string sys_object_id(const std::string& address, const SnmpOptions& options) {
    const std::vector<RawValue> values = raw_get(address, {"1.3.6.1.2.1.1.2.0"}, options);
    // raw_of gives an OID value a leading dot, which substr(1) removes; a noSuchObject answer or
    // any other type yields an empty string.
    return values.empty() || values[0].type != "OID" ? std::string() : values[0].value.substr(1);
}

}  // namespace tolv::tool
