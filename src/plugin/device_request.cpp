/*
 * Builds and sends SNMP reads for one device. prepare_request creates a GetData object from a
 * DeviceEndpoint, initialises it with the endpoint's address, credentials and limits, applies the
 * shared table-reading settings and any recorded answers, and adds the OIDs. The single-value
 * readers go through take_value and turn the value into a text or a number. walk_table instead
 * hands each row of a table walk to a caller's function through RowSink and RowReader, which pops
 * the bindings off the row in column order. walk_table also writes back to the endpoint's
 * TableReading when the device refused GetBulk.
 */
#include "plugin/device_request.h"

#include <cstdlib>
#include <cstring>

#include "plugin/field_text.h"
#include "plugin/released.h"
#include "plugin/jov_log.h"
#include "tolvcomm/ptr_list.h"
#include "tolvcomm/result_codes.h"
#include "tolvcomm/value.h"
#include "tolvprobe/option.h"

namespace tolv::plugin {

namespace {
// prepare_request has already logged its own failures, so only a failed get is logged here, and
// only when log_get asks.
std::int32_t take_value(const DeviceEndpoint& device, const char* oid, bool add_instance, bool log_get,
                        IPmsValue** value) {
    std::int32_t code = kOk;
    // &oid serves as a one-element OID array.
    GetDataPtr data = prepare_request(device, &oid, 1, add_instance, &code);
    if (!data) return code;
    code = data->get_value(value);
    if (code != kOk && log_get) log_failure("pGetData->get_data()", code);
    return code;
}
}  // namespace

const char* index_after(const IPmsOid* oid, const char* column, std::string* text) {
    std::uint32_t length = 0;
    const auto* bytes = reinterpret_cast<const char*>(oid->as_value()->get_bytes(&length, nullptr));
    text->assign(bytes != nullptr ? bytes : "", bytes != nullptr ? length : 0);
    const std::size_t prefix = std::strlen(column);
    // The size test demands at least one character after the dot, so "1.2.3." with nothing after
    // it is refused.
    if (text->size() <= prefix + 1 || text->compare(0, prefix, column) != 0 || (*text)[prefix] != '.') {
        return nullptr;
    }
    // The result points into *text, so it is valid only while that string is unchanged.
    return text->c_str() + prefix + 1;
}

bool first_arc(const char* index, std::int32_t* arc) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(index, &end, 10);
    // The test refuses an empty arc, a digit run followed by anything but '.' or the end, and
    // values over 2^31-1. Example: "5.2" gives 5, "x" fails, and "2147483648" fails.
    if (end == index || (*end != '.' && *end != '\0') || value > 0x7fffffffUL) return false;
    *arc = static_cast<std::int32_t>(value);
    return true;
}

std::int32_t last_arc(const char* index) {
    const char* dot = std::strrchr(index, '.');
    std::int32_t arc = -1;
    // "1.5" reads "5" and gives 5. "7" has no dot and is read whole. "" has no digits and gives
    // -1.
    return first_arc(dot != nullptr ? dot + 1 : index, &arc) ? arc : -1;
}

std::int32_t snmp_port_of(IPmcNetworkAddress::EProtocol protocol, std::uint16_t* port) {
    switch (protocol) {
        case IPmcNetworkAddress::IPv4:
        case IPmcNetworkAddress::IPv6: *port = 161; return kOk;
        case IPmcNetworkAddress::IPX: *port = 36879; return kOk;
        // On this path *port is left unwritten.
        default: return kErrBadArgument;
    }
}

void read_credentials(IJOVPluginUSM* usm, DeviceEndpoint* device) {
    // A null USM gives version 0 and no USM values, which the header describes as community
    // SNMPv1.
    if (usm == nullptr) {
        device->version = 0;
        device->security_name = device->auth_passphrase = device->priv_passphrase = device->context_name = nullptr;
        device->security_level = device->auth_protocol = device->priv_protocol = 0;
        return;
    }
    // Only the pointers the USM object returns are stored: the endpoint does not copy the strings.
    device->version = usm->get_version();
    device->security_name = usm->get_security_name();
    device->security_level = usm->get_security_level();
    device->auth_protocol = usm->get_auth_protocol();
    device->priv_protocol = usm->get_priv_protocol();
    device->auth_passphrase = usm->get_auth_passphrase();
    device->priv_passphrase = usm->get_priv_passphrase();
    device->context_name = usm->get_context_name();
}

GetDataPtr prepare_request(const DeviceEndpoint& device, const char* const* oids, std::size_t count,
                           bool add_instance, std::int32_t* result) {
    std::int32_t code = kOk;
    // The unique_ptr's deleter releases the GetData on every early return below.
    GetDataPtr data(pmc_create_get_data(&code));
    if (!data) {
        *result = log_failure("pmc_create_get_data()", code != kOk ? code : kErrNoMemory);
        return nullptr;
    }
    if (device.community != nullptr) data->set_community(device.community);
    code = data->init(device.address, device.protocol, device.port, device.version, device.security_name,
                      device.security_level, device.auth_protocol, device.priv_protocol, device.auth_passphrase,
                      device.priv_passphrase, device.context_name, static_cast<std::int32_t>(device.timeout),
                      static_cast<std::int32_t>(device.retries), device.max_message);
    if (code != kOk) {
        *result = log_failure("pGetData->init()", code);
        return nullptr;
    }
    // -1 ("as bound") skips set_table_reading and leaves GetData's default. 0 and above are passed
    // on.
    if (const std::int32_t rows = device.table_reading != nullptr ? device.table_reading->max_repetitions.load() : -1;
        rows >= 0 && (code = data->set_table_reading(rows)) != kOk) {
        *result = log_failure("pGetData->set_table_reading()", code);
        return nullptr;
    }
    // The binding limit is applied whenever a TableReading is attached, even when the repetitions
    // were left at -1.
    if (device.table_reading != nullptr &&
        (code = data->set_bulk_bindings(device.table_reading->max_bindings.load())) != kOk) {
        *result = log_failure("pGetData->set_bulk_bindings()", code);
        return nullptr;
    }
    if (device.recorded != nullptr) data->answer_from(device.recorded);
    // One refused OID abandons the whole request.
    for (std::size_t i = 0; i < count; ++i) {
        if (code = data->add_oid_string(oids[i], add_instance); code != kOk) {
            *result = log_failure("pGetData->add_oid_string()", code);
            return nullptr;
        }
    }
    *result = kOk;
    return data;
}

std::int32_t number_of(const IPmsValue* value) {
    // A null value is taken as type 0 and so falls to -1.
    switch (value != nullptr ? value->get_type() : 0) {
        case pms_tag::kInteger: return value->get_int32(nullptr);
        case pms_tag::kCounter32:
        case pms_tag::kGauge32:
        // The bit pattern is kept, so a Gauge32 of 3000000000 reads as -1294967296, and 4294967295
        // reads as -1.
        case pms_tag::kTimeTicks: return static_cast<std::int32_t>(value->get_uint32(nullptr));
        default: return -1;
    }
}

std::int32_t read_text(const DeviceEndpoint& device, const char* oid, bool add_instance, char* field,
                       std::size_t width, bool log_get) {
    Released<IPmsValue> value;
    const std::int32_t code = take_value(device, oid, add_instance, log_get, &value.object);
    return code == kOk ? copy_value_text(value.object, field, width) : code;
}

std::int32_t read_text_or_empty(const DeviceEndpoint& device, const char* oid, bool add_instance, char* field,
                                std::size_t width, bool log_get) {
    // The width check avoids writing into a zero-size field. The field is emptied first, so an
    // absent object leaves it empty.
    if (width != 0) field[0] = '\0';
    Released<IPmsValue> value;
    // take_value is told not to log, so an absent object goes unlogged; other failures are logged
    // here when log_get is set.
    const std::int32_t code = take_value(device, oid, add_instance, false, &value.object);
    if (code == kErrNotFound) return kOk;
    if (code != kOk) return log_get ? log_failure("pGetData->get_data()", code) : code;
    return copy_value_text(value.object, field, width);
}

std::int32_t read_whole_text_or_empty(const DeviceEndpoint& device, const char* oid, std::string* text) {
    text->clear();
    Released<IPmsValue> value;
    // add_instance is false: the caller's OID already carries its instance.
    const std::int32_t code = take_value(device, oid, false, false, &value.object);
    if (code == kErrNotFound) return kOk;
    if (code != kOk) return code;
    return value_text(value.object, text);
}

std::int32_t read_integer(const DeviceEndpoint& device, const char* oid, bool add_instance, std::int32_t* number,
                          bool log_get) {
    Released<IPmsValue> value;
    const std::int32_t code = take_value(device, oid, add_instance, false, &value.object);
    // An absent object gives a null value, which number_of turns into -1.
    if (code != kOk && code != kErrNotFound) return log_get ? log_failure("pGetData->get_data()", code) : code;
    *number = number_of(value.object);
    return kOk;
}

std::int32_t RowReader::next_binding(IPmsOid** oid, IPmsValue** value) {
    *oid = nullptr;
    *value = nullptr;
    const IPmsVarBindList* bindings = row_->get_bindings();
    // An empty row means every column has been read.
    if (bindings == nullptr || bindings->get_count() == 0) return kErrNotFound;
    row_->pop_front(oid, value);
    // An absent column reaches the caller as a null value, which reads as -1, as the empty text,
    // or as no value.
    if (*value != nullptr && (*value)->get_type() == pms_tag::kNoSuchInstance) {
        (*value)->release();
        *value = nullptr;
    }
    return kOk;
}

std::int32_t RowReader::next_integer(std::int32_t* number) {
    Released<IPmsOid> oid;
    Released<IPmsValue> value;
    if (const std::int32_t code = next_binding(&oid.object, &value.object); code != kOk) return code;
    *number = number_of(value.object);
    return kOk;
}

std::int32_t RowReader::next_unsigned(std::uint32_t* number) {
    Released<IPmsOid> oid;
    Released<IPmsValue> value;
    if (const std::int32_t code = next_binding(&oid.object, &value.object); code != kOk) return code;
    *number = value.object != nullptr ? value.object->get_uint32(nullptr) : 0xFFFFFFFFu;
    // An INTEGER keeps its bit pattern: -1 becomes 0xFFFFFFFF.
    if (value.object != nullptr && value.object->get_type() == pms_tag::kInteger) {
        *number = static_cast<std::uint32_t>(value.object->get_int32(nullptr));
    }
    return kOk;
}

std::int32_t RowReader::next_text(char* field, std::size_t width) {
    Released<IPmsOid> oid;
    Released<IPmsValue> value;
    if (const std::int32_t code = next_binding(&oid.object, &value.object); code != kOk) return code;
    std::string text;
    if (const std::int32_t code = value_text(value.object, &text); code != kOk) return code;
    copy_bounded(field, width, text.data(), text.size());
    // The field's address is the key that whole_texts_in later matches against a record, so the
    // field must lie in the record the caller passes there.
    texts_.emplace_back(field, std::move(text));
    return kOk;
}

WholeTexts RowReader::whole_texts_in(const void* record, std::size_t size) const {
    // Fields of other records (a local buffer, say) lie outside the record.
    const auto begin = reinterpret_cast<std::uintptr_t>(record);
    WholeTexts texts;
    for (const auto& [field, text] : texts_) {
        const auto at = reinterpret_cast<std::uintptr_t>(field);
        // The offset is the field's distance from the record start. Example: a field 8 bytes into
        // a 64-byte record gives offset 8, while a field at offset 64 or beyond is skipped.
        if (at >= begin && at < begin + size) texts.add(at - begin, text);
    }
    return texts;
}

namespace {
// Hands each row of get_table to the collector's function.
class RowSink final : public IPmcRowVisitor {
public:
    RowSink(const std::function<std::int32_t(RowReader&)>& per_row, std::uint32_t max_rows)
        : per_row_(per_row), max_rows_(max_rows) {}
    bool on_row(IPmsPdu* pdu) override {
        RowReader row(pdu);
        code = per_row_(row);
        // Returning false ends the walk. rows grows only after a successful row, so with max_rows
        // 4096 the 4096th good row stops it.
        return code == kOk && ++rows < max_rows_;
    }
    std::int32_t code = kOk;
    std::uint32_t rows = 0;

private:
    // Only a reference is held. The sink lives inside walk_table, and the function it refers to
    // outlives it.
    const std::function<std::int32_t(RowReader&)>& per_row_;
    std::uint32_t max_rows_;
};
}  // namespace

std::int32_t walk_table(const DeviceEndpoint& device, const char* const* columns, std::size_t count,
                        std::uint32_t max_rows, const std::function<std::int32_t(RowReader&)>& per_row) {
    std::int32_t code = kOk;
    GetDataPtr data = prepare_request(device, columns, count, false, &code);
    if (!data) return code;
    RowSink sink(per_row, max_rows);
    code = data->get_table(&sink, device.rows_of_every_column);
    // A device that refused GetBulk is read with GetNext from then on.
    if (TableReading* reading = device.table_reading;
        reading != nullptr && reading->max_repetitions.load() > 0 && data->get_table_reading() == 0) {
        reading->max_repetitions = 0;
        jov_logger().log(log_level::kWarn, "%s refused GetBulk reading %s: its tables are read with GetNext",
                         device.address, columns[0]);
    }
    // GetData failures are logged here. A code from per_row is returned as is, unlogged.
    if (code != kOk) return log_failure("pGetData->get_data()", code);
    if (sink.code != kOk) return sink.code;
    // This also fires when the table has exactly max_rows rows.
    if (sink.rows == max_rows) {
        jov_logger().log(log_level::kWarn, "table %s read up to its first %u rows", columns[0], max_rows);
    }
    return kOk;
}

}  // namespace tolv::plugin
