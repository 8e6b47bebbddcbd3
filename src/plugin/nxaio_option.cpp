// CJOVLumoNXAIOOption: the option object bound only to the supported model.
#include <cstring>

#include "plugin/device_request.h"
#include "plugin/field_text.h"
#include "plugin/jov_log.h"
#include "plugin/supported_model.h"
#include "tolvcomm/result_codes.h"
#include "tolvprobe/option.h"

using namespace tolv;
using namespace tolv::plugin;

namespace {
// The object read from the device as text; is_supported_device accepts the device only when this
// text starts with kSupportedPrefix.
constexpr const char* kSysObjectId = "1.3.6.1.2.1.1.2";
}

// device_sys_object_id_ starts zero-filled, so it is a terminated text before is_supported_device
// stores the device's identifier.
CJOVLumoNXAIOOption::CJOVLumoNXAIOOption() : device_sys_object_id_{} {}
CJOVLumoNXAIOOption::CJOVLumoNXAIOOption(const CJOVLumoNXAIOOption& other) = default;
CJOVLumoNXAIOOption& CJOVLumoNXAIOOption::operator=(const CJOVLumoNXAIOOption& other) = default;
CJOVLumoNXAIOOption::~CJOVLumoNXAIOOption() = default;

// The base option's setup runs first, and its failure code is returned unchanged; the device is
// probed only after the base reports kOk.
std::int32_t CJOVLumoNXAIOOption::Init(IPmcNetworkAddress::EProtocol protocol, const char* address,
                                       IJOVPluginUSM* usm, std::uint32_t timeout, std::uint32_t retries,
                                       std::uint32_t maxMessage) {
    if (const std::int32_t code = CJOVDevCommOption::Init(protocol, address, usm, timeout, retries, maxMessage);
        code != kOk) {
        return code;
    }
    return without_exceptions([this] { return is_supported_device(); });
}

// Checks in two stages. First, a probe object confirms that the address is written in the protocol
// the base Init recorded in protocol_. Second, the device's identifier is read and its prefix
// compared. A protocol mismatch or an unsupported device yields kErrBadArgument.
std::int32_t CJOVLumoNXAIOOption::is_supported_device() {
    std::int32_t code = kOk;
    GetDataPtr probe(pmc_create_get_data(&code));
    // If creation fails but leaves code at kOk, kErrNoMemory is reported instead, so this failure
    // can never come back as success; the failure is also logged.
    if (!probe) return log_failure("pmc_create_get_data()", code != kOk ? code : kErrNoMemory);
    IPmcNetworkAddress::EProtocol written = IPmcNetworkAddress::Unspecified;
    if (code = probe->get_address_protocol(address_, &written); code != kOk) return code;
    if (written != protocol_) return kErrBadArgument;
    // The probe is released here, before the network read, so it is not held for the length of the
    // device query.
    probe.reset();

    DeviceEndpoint device;
    describe_endpoint(&device);
    // The buffer has the width of the member it is later copied into.
    char sys_object_id[sizeof device_sys_object_id_];
    if (code = read_text(device, kSysObjectId, true, sys_object_id, sizeof sys_object_id, false); code != kOk) {
        return code;
    }
    // Only the prefix's length is compared, so any identifier that begins with kSupportedPrefix is
    // accepted.
    const bool supported = std::strncmp(sys_object_id, kSupportedPrefix, std::strlen(kSupportedPrefix)) == 0;
    // The identifier is stored even when the device is unsupported; it is not stored when the read
    // itself fails.
    copy_field(device_sys_object_id_, sys_object_id);
    return supported ? kOk : kErrBadArgument;
}

// A null oid is accepted outright. Otherwise the stored identifier must begin with oid, so an
// empty oid, with length 0, matches every device.
bool CJOVLumoNXAIOOption::is_supported_OID(const char* oid) {
    if (oid == nullptr) return true;
    return std::strncmp(device_sys_object_id_, oid, std::strlen(oid)) == 0;
}

// Each of the three overloads refuses a null key or value pointer with kErrBadArgument before
// handing the call to the base option.
std::int32_t CJOVLumoNXAIOOption::get_option(const char* key, const char** value, int index) const {
    if (key == nullptr || value == nullptr) return kErrBadArgument;
    return CJOVDevCommOption::get_option(key, value, index);
}

std::int32_t CJOVLumoNXAIOOption::get_option(const char* key, std::int32_t* value, int index) const {
    if (key == nullptr || value == nullptr) return kErrBadArgument;
    return CJOVDevCommOption::get_option(key, value, index);
}

std::int32_t CJOVLumoNXAIOOption::get_option(const char* key, bool* value, int index) const {
    if (key == nullptr || value == nullptr) return kErrBadArgument;
    return CJOVDevCommOption::get_option(key, value, index);
}
