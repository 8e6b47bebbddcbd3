// Requests of the plug-in's device objects: every read makes a new GetData
// object for the bound device (its community, SNMP version and USM values,
// time-out, retries and maximum message size), sends, and releases it.
// Failures are logged on "JOV" under the name of the call that failed.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "plugin/whole_texts.h"

#include "tolvcomm/get_data.h"
#include "tolvcomm/network_address.h"
#include "tolvcomm/result_codes.h"
#include "tolvprobe/option.h"

namespace tolv::plugin {

// How a bound device's tables are read (JOVSetTableReading), shared by the
// requests of its status object: -1 as bound (SNMPv1 with a community);
// else SNMPv2c, with GetBulk of up to that many rows, or 0 with GetNext
// (also once the device refused GetBulk: its later tables need not ask).
struct TableReading {
    std::atomic<std::int32_t> max_repetitions{-1};
    // Bindings one GetBulk asks the device to answer with, at most
    // (JOVSetBulkBindings).
    std::atomic<std::int32_t> max_bindings{IPmcGetData::kDefaultBulkBindings};
};

// Where a device object's requests go, and with which credentials.
struct DeviceEndpoint {
    IPmcNetworkAddress::EProtocol protocol = IPmcNetworkAddress::Unspecified;
    const char* address = "";
    std::uint16_t port = 0;
    std::int32_t version = 0;
    const char* security_name = nullptr;
    std::int32_t security_level = 0;
    std::int32_t auth_protocol = 0;
    std::int32_t priv_protocol = 0;
    const char* auth_passphrase = nullptr;
    const char* priv_passphrase = nullptr;
    const char* context_name = nullptr;
    std::uint32_t timeout = 0;
    std::uint32_t retries = 0;
    std::uint32_t max_message = 0;
    const char* community = nullptr;  // null: GetData's default
    // Tables: rows of the first column only, or every index any column has
    // (printers of any maker, which often lack a table's first column).
    bool rows_of_every_column = false;
    TableReading* table_reading = nullptr;  // null: as bound
    // What a reading of every status object at once got (status_reading.cpp):
    // requests within it are answered from it. Null: every request asks.
    const IPmcSubtreeRecord* recorded = nullptr;
};

// The SNMP port of a protocol: 161 for IPv4 and IPv6, 36879 for IPX; -2
// for any other protocol.
std::int32_t snmp_port_of(IPmcNetworkAddress::EProtocol protocol, std::uint16_t* port);

// The SNMP version and the seven USM values of the credentials (community
// SNMPv1 for null), in the order the device objects read them.
void read_credentials(IJOVPluginUSM* usm, DeviceEndpoint* device);

struct GetDataReleaser {
    void operator()(IPmcGetData* data) const { data->release(); }
};
using GetDataPtr = std::unique_ptr<IPmcGetData, GetDataReleaser>;
struct SubtreeRecordReleaser {
    void operator()(IPmcSubtreeRecord* record) const { record->release(); }
};

// A GetData object given the community and initialised for the device,
// with the OIDs added; null and the logged code on failure.
GetDataPtr prepare_request(const DeviceEndpoint& device, const char* const* oids, std::size_t count,
                           bool add_instance, std::int32_t* result);

// One Get of `oid`: its value's text into the field; -7 when the device
// has no such object. A failed get is logged only when `log_get` says so.
std::int32_t read_text(const DeviceEndpoint& device, const char* oid, bool add_instance, char* field,
                       std::size_t width, bool log_get);

// The same, for an object a device may lack: then the field is empty and
// the result 0.
std::int32_t read_text_or_empty(const DeviceEndpoint& device, const char* oid, bool add_instance, char* field,
                                std::size_t width, bool log_get);

// The same whole (zero octets and all, uncut), for an OID with its instance.
std::int32_t read_whole_text_or_empty(const DeviceEndpoint& device, const char* oid, std::string* text);

// One Get of `oid` as a number (see number_of); a device without the object
// reads as -1.
std::int32_t read_integer(const DeviceEndpoint& device, const char* oid, bool add_instance, std::int32_t* value,
                          bool log_get);

// A value as a 32-bit number: an INTEGER as it is; Counter32, Gauge32 and
// TimeTicks as their 32-bit pattern (a printer may give a level as a
// Gauge32); anything else (text, NULL, an exception) as -1.
std::int32_t number_of(const IPmsValue* value);

// The text of an OID's arcs after `column` and its dot (in `text`); null
// when the OID does not lie under the column.
const char* index_after(const IPmsOid* oid, const char* column, std::string* text);

// The first arc of an index text, within 31 bits.
bool first_arc(const char* index, std::int32_t* arc);

// The last arc of an index text, within 31 bits; -1 when there is none.
std::int32_t last_arc(const char* index);

// Reads the columns of one row of a table walk, front to back. A column the
// device lacks at this row (marked noSuchInstance by the walk) reads as -1,
// as the empty text, or as no value.
class RowReader {
public:
    explicit RowReader(IPmsPdu* row) : row_(row) {}
    // -7 only when the row has no further binding.
    std::int32_t next_integer(std::int32_t* value);
    // Counter32, Gauge32 and TimeTicks as they are, an INTEGER as its 32-bit
    // pattern, anything else as 0xFFFFFFFF.
    std::int32_t next_unsigned(std::uint32_t* value);
    // The value's text form cut to the field; a value without text form
    // leaves the field empty. The reader keeps the text whole.
    std::int32_t next_text(char* field, std::size_t width);
    // The texts read whole into the fields of the record at `record`.
    WholeTexts whole_texts_in(const void* record, std::size_t size) const;
    // The last text read, whole.
    const std::string& last_text() const { return texts_.back().second; }
    // The next binding whole; the caller releases both parts. An absent
    // column gives its OID and a null value.
    std::int32_t next_binding(IPmsOid** oid, IPmsValue** value);

private:
    IPmsPdu* row_;
    std::vector<std::pair<const char*, std::string>> texts_;  // field, its text whole
};

// Runs `call`, turning an exception (a container out of memory) into -3:
// none may leave the plug-in's exported functions and classes.
template <class F>
std::int32_t without_exceptions(F&& call) noexcept {
    try {
        return call();
    } catch (...) {
        return kErrNoMemory;
    }
}

// How many rows one table read may take: an agent whose table never ends
// must not hold a read for hours. Rows beyond the limit are not read.
inline constexpr std::uint32_t kMaxTableRows = 4096;

// Walks the table whose columns are given (the first names the rows; see
// IPmcGetData::get_table): `per_row` sees each row as it arrives and may end
// the walk with a non-zero code, which is returned. The walk stops after
// `max_rows` rows (logged as a warning) and returns 0.
std::int32_t walk_table(const DeviceEndpoint& device, const char* const* columns, std::size_t count,
                        std::uint32_t max_rows, const std::function<std::int32_t(RowReader&)>& per_row);

template <std::size_t N>
std::int32_t walk_table(const DeviceEndpoint& device, const char* const (&columns)[N],
                        const std::function<std::int32_t(RowReader&)>& per_row) {
    return walk_table(device, columns, N, kMaxTableRows, per_row);
}

}  // namespace tolv::plugin
