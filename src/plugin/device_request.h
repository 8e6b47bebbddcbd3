// Requests of the plug-in's device objects: every read makes a new GetData
// object for the bound device (its community, SNMP version and USM values,
// time-out, retries and maximum message size), sends, and releases it.
// Failures are logged on "JOV" under the name of the call that failed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "tolvcomm/get_data.h"
#include "tolvcomm/network_address.h"
#include "tolvprobe/option.h"

namespace tolv::plugin {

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

// A GetData object given the community and initialised for the device,
// with the OIDs added; null and the logged code on failure.
GetDataPtr prepare_request(const DeviceEndpoint& device, const char* const* oids, std::size_t count,
                           bool add_instance, std::int32_t* result);

// One Get of `oid`: its value's text into the field. A failed get is
// logged only when `log_get` says so.
std::int32_t read_text(const DeviceEndpoint& device, const char* oid, bool add_instance, char* field,
                       std::size_t width, bool log_get);

// One Get of `oid` as an INTEGER-like value (INTEGER, Counter, Gauge,
// TimeTicks); -5 for a value of another type.
std::int32_t read_integer(const DeviceEndpoint& device, const char* oid, bool add_instance, std::int32_t* value,
                          bool log_get);

// Reads the columns of one answer row, front to back.
class RowReader {
public:
    explicit RowReader(IPmsPdu* row) : row_(row) {}
    // -7 when the row has no further binding; -5 for a value that is not
    // a number.
    std::int32_t next_integer(std::int32_t* value);
    std::int32_t next_unsigned(std::uint32_t* value);
    // The value's text form cut to the field; a value without text form
    // leaves the field empty.
    std::int32_t next_text(char* field, std::size_t width);
    // The next binding whole; the caller releases both parts.
    std::int32_t next_binding(IPmsOid** oid, IPmsValue** value);

private:
    IPmsPdu* row_;
};

// Walks the table from its first column, the columns requested together;
// `per_row` sees each answer row in order and may end the walk with a
// non-zero code, which is returned.
std::int32_t walk_table(const DeviceEndpoint& device, const char* const* columns, std::size_t count,
                        const std::function<std::int32_t(RowReader&)>& per_row);

template <std::size_t N>
std::int32_t walk_table(const DeviceEndpoint& device, const char* const (&columns)[N],
                        const std::function<std::int32_t(RowReader&)>& per_row) {
    return walk_table(device, columns, N, per_row);
}

}  // namespace tolv::plugin
