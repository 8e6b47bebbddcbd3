// The plug-in API: each function checks its arguments, finds the context
// behind the handle and forwards to the object that does the work.
#include <algorithm>
#include <cstring>
#include <new>

#include "plugin/field_text.h"
#include "plugin/jov_log.h"
#include "plugin/plugin_context.h"
#include "tolvcomm/result_codes.h"
#include "tolvprobe/jov.h"
#include "transport/protocol_availability.h"

using namespace tolv;
using namespace tolv::plugin;
using P = IPmcNetworkAddress;

namespace {
// Filters longer than this are refused by JOVFindAddFilter; a filter of exactly this length is
// accepted.
constexpr std::size_t kMaxFilter = 63;

// Transport code of the API -> protocol; false for codes it does not know.
bool protocol_of(std::int32_t transport, P::EProtocol* protocol) {
    // The API's transport codes are not the protocol values, so each is mapped here; code 4 and
    // any other unlisted code are refused.
    switch (transport) {
        case 1: *protocol = P::IPv4; return true;
        case 2: *protocol = P::IPX; return true;
        case 3: *protocol = static_cast<P::EProtocol>(3); return true;  // no address has it
        case 5: *protocol = P::IPv6; return true;
        default: return false;
    }
}

// Copies a community; a longer one than the member holds is refused.
std::int32_t set_community(char (&member)[CJOVPluginContext::kCommunityWidth], const char* value) {
    // A value whose length equals the member's width is refused, because its terminator would not
    // fit.
    if (std::strlen(value) >= sizeof member) return kErrBadArgument;
    copy_field(member, value);
    return kOk;
}

// The status object of a bound device, or the code that says why not.
std::int32_t status_of(void* handle, const void* output, CJOVDeviceStatus** status) {
    // Checking the output pointer here spares every getter its own null check. kErrEmpty means no
    // device is bound, or the last bind failed before a status object was made.
    CJOVPluginContext* context = context_of(handle);
    if (context == nullptr || output == nullptr) return kErrBadArgument;
    if (!context->status) return kErrEmpty;
    *status = context->status.get();
    return kOk;
}

// The option object, or the code that says why not.
std::int32_t option_of(void* handle, const void* key, const void* value, CJOVLumoNXAIOOption** option) {
    // Both key and value are checked here, so the option getters need no checks of their own.
    CJOVPluginContext* context = context_of(handle);
    if (context == nullptr || key == nullptr || value == nullptr) return kErrBadArgument;
    if (!context->option) return kErrEmpty;
    *option = context->option.get();
    return kOk;
}

// The count pointer is the output that status_of checks for null before read runs.
template <class Count>
std::int32_t count_of(void* handle, std::int32_t* count, Count read) {
    CJOVDeviceStatus* status = nullptr;
    if (const std::int32_t code = status_of(handle, count, &status); code != kOk) return code;
    return read(*status);
}

// The record pointer is the output that status_of checks for null before copy runs.
template <class Record, class Copy>
std::int32_t record_of(void* handle, Record* record, Copy copy) {
    CJOVDeviceStatus* status = nullptr;
    if (const std::int32_t code = status_of(handle, record, &status); code != kOk) return code;
    return copy(*status);
}
// No exception may leave the API: a host written in C cannot catch it. The
// library itself answers codes; what a container throws when memory runs
// out becomes -3 here.
template <class F>
std::int32_t guarded(F&& call) noexcept {
    try {
        return call();
    } catch (...) {
        return log_failure("out of memory", kErrNoMemory);
    }
}

// The 16-bit answers: 0 ("no", "none") when memory runs out.
template <class F>
std::int16_t guarded_short(F&& call) noexcept {
    // The catch returns 0, so a caller of a 16-bit function cannot tell a memory failure from an
    // ordinary "no".
    try {
        return call();
    } catch (...) {
        log_failure("out of memory", kErrNoMemory);
        return 0;
    }
}

template <class F>
void guarded_void(F&& call) noexcept {
    // A function without a result can only log the failure.
    try {
        call();
    } catch (...) {
        log_failure("out of memory", kErrNoMemory);
    }
}

// A search (any_model: every printer that answers, not only the supported
// model's).
std::int32_t find_devices(void* handle, const char* destination, std::int32_t transport, std::int32_t version,
                          const JOVUSMSettings& settings, std::uint32_t timeout, std::uint32_t retries,
                          std::int32_t* count, bool any_model) {
    CJOVPluginContext* context = context_of(handle);
    P::EProtocol protocol = P::Unspecified;
    // A null count, an unknown handle or an unknown transport code is refused before anything is
    // sent.
    if (context == nullptr || count == nullptr || !protocol_of(transport, &protocol)) return kErrBadArgument;
    // Transport 3 maps to a protocol but is refused here, as is any protocol other than these
    // three.
    if (protocol != P::IPv4 && protocol != P::IPv6 && protocol != P::IPX) return kErrNotSupported;
    // Without a destination, an IPv6 search goes to the all-nodes multicast address. Every other
    // protocol uses the limited broadcast address.
    if (destination == nullptr) destination = protocol == P::IPv6 ? "ff02::1" : "255.255.255.255";
    // Each search writes its version and USM settings into the context's USM object.
    context->usm->set_settings(version, settings);
    // An empty find community leaves the finder's own community unchanged.
    if (context->find_community[0] != '\0') context->finder->set_community(context->find_community);
    if (const std::int32_t code = context->finder->start(protocol, destination, context->usm.get(), timeout, retries, 0);
        code != kOk) {
        return code;
    }
    // supported_devices() is handed over in both modes; any_model says whether the finder keeps
    // only supported models.
    return context->finder->collect(supported_devices(), count, any_model);
}

// A binding (any_model: a printer of another model is bound too, its tables
// read with the rows of every column).
std::int32_t bind_device(void* handle, const char* address, std::int32_t transport, std::int32_t version,
                         const JOVUSMSettings& settings, std::uint32_t timeout, std::uint32_t retries,
                         bool any_model) {
    CJOVPluginContext* context = context_of(handle);
    P::EProtocol protocol = P::Unspecified;
    // Refused arguments leave any earlier binding in place; everything after this point replaces
    // it.
    if (context == nullptr || address == nullptr || !protocol_of(transport, &protocol)) return kErrBadArgument;
    // The old objects are dropped first, so a bind that fails later leaves no status object, and
    // the status getters answer kErrEmpty.
    context->status.reset();
    context->option.reset();
    // The option object is made before Init. If Init fails, it stays, so JOVIsSupportedOID and the
    // option getters keep working on it.
    context->option.reset(new (std::nothrow) CJOVLumoNXAIOOption);
    if (!context->option) return log_failure("new CJOVLumoNXAIOOption", kErrNoMemory);
    context->usm->set_settings(version, settings);
    // The bound device gets its own USM object, built from the settings just set.
    context->device_usm.reset(new (std::nothrow) CJOVPluginUSM(*context->usm));
    if (!context->device_usm) return log_failure("new CJOVPluginUSM", kErrNoMemory);
    // A community set with CmdSetCommunityGetOption takes effect only at the next bind.
    if (context->read_community[0] != '\0') context->option->SetCommunityStr(context->read_community);
    const std::int32_t code = context->option->Init(protocol, address, context->device_usm.get(), timeout, retries, 0);
    // Another model answered with its sysObjectID (every one begins "1."):
    // bound all the same when any model will do.
    const bool other_model = code == kErrBadArgument && context->option->is_supported_OID("1.");
    // Any failure other than that other-model case ends the bind here, with no status object.
    if (code != kOk && !(any_model && other_model)) return code;
    context->status.reset(new (std::nothrow) CJOVDeviceStatus);
    if (!context->status) return log_failure("new CJOVDeviceStatus", kErrNoMemory);
    // An empty read or write community leaves the status object's own community.
    if (context->read_community[0] != '\0') context->status->set_read_community(context->read_community);
    if (context->write_community[0] != '\0') context->status->set_write_community(context->write_community);
    // any_model decides whether the status object reads the rows of every column.
    context->status->set_rows_of_every_column(any_model);
    // The code from init is returned, but the status object stays in place even when init fails.
    return context->status->init(protocol, address, context->device_usm.get(), timeout, retries, 0);
}
}  // namespace

extern "C" {

std::int32_t JOVInit(void** handle) {
    return guarded([&]() -> std::int32_t {
        if (handle == nullptr) return kErrBadArgument;
        // The handle is the context itself; context_of later finds it from this value.
        CJOVPluginContext* context = make_context();
        if (context == nullptr) return log_failure("JOVInit()", kErrNoMemory);
        *handle = context;
        return kOk;
    });
}

// Unlike the other functions, this call is not wrapped in guarded.
void JOVUnInit(void* handle) { end_context(handle); }

std::int32_t JOVCommandString(void* handle, const char* command, const char* value) {
    return guarded([&]() -> std::int32_t {
        CJOVPluginContext* context = context_of(handle);
        if (context == nullptr || command == nullptr || value == nullptr) return kErrBadArgument;
        // Each command only stores the community in the context. The finder or the bound objects
        // get it at the next search or bind.
        if (std::strcmp(command, "CmdSetCommunityGetOption") == 0) return set_community(context->read_community, value);
        if (std::strcmp(command, "CmdSetCommunityFind") == 0) return set_community(context->find_community, value);
        if (std::strcmp(command, "CmdSetCommunityWrite") == 0) return set_community(context->write_community, value);
        return kErrNotSupported;
    });
}

std::int32_t JOVCommandInteger(void* handle, const char*, std::int32_t value) {
    return guarded([&]() -> std::int32_t {
        // Every call ends in an error code: kErrBadArgument for an unknown handle or a value of 0,
        // kErrNotSupported otherwise.
        if (context_of(handle) == nullptr || value == 0) return kErrBadArgument;
        return kErrNotSupported;  // there are no integer commands
    });
}

std::int32_t JOVFindDeviceSNMP(void* handle, const char* destination, std::int32_t transport, std::uint32_t timeout,
                               std::uint32_t retries, std::int32_t* count) {
    return guarded([&]() -> std::int32_t {
        // The plain call is the extended one with SNMP version 0 and default USM settings.
        return JOVFindDeviceSNMPEx(handle, destination, transport, 0, JOVUSMSettings{}, timeout, retries, count);
    });
}

std::int32_t JOVFindDeviceSNMPEx(void* handle, const char* destination, std::int32_t transport,
                                 std::int32_t snmpVersion, JOVUSMSettings settings, std::uint32_t timeout,
                                 std::uint32_t retries, std::int32_t* count) {
    return guarded([&]() -> std::int32_t {
        return find_devices(handle, destination, transport, snmpVersion, settings, timeout, retries, count, false);
    });
}

std::int32_t JOVFindAddFilter(void* handle, const char* filter) {
    return guarded([&]() -> std::int32_t {
        CJOVPluginContext* context = context_of(handle);
        if (context == nullptr || filter == nullptr || std::strlen(filter) > kMaxFilter) return kErrBadArgument;
        // Filters accumulate until JOVFindClearFilter.
        context->finder->add_filter(filter);
        return kOk;
    });
}

void JOVFindClearFilter(void* handle) {
    guarded_void([&] {
        // An unknown handle is ignored without a code.
        if (CJOVPluginContext* context = context_of(handle)) context->finder->clear_filters();
    });
}

void JOVFindResetPosition(void* handle) {
    guarded_void([&] {
        if (CJOVPluginContext* context = context_of(handle)) context->finder->reset_position();
    });
}

std::int16_t JOVGetDeviceNext(void* handle, char* address, char* modelName, char* reserved, char* objectId) {
    return guarded_short([&]() -> std::int16_t {
        CJOVPluginContext* context = context_of(handle);
        if (context == nullptr || address == nullptr || modelName == nullptr || reserved == nullptr ||
            objectId == nullptr) {
            return 0;
        }
        // Returns 1 while the finder hands out a device and 0 once it has none. The sizes of the
        // four buffers are not checked here.
        return context->finder->next_device(address, modelName, reserved, objectId) ? 1 : 0;
    });
}

std::int32_t JOVInitDevice(void* handle, const char* address, std::int32_t transport, std::uint32_t timeout,
                           std::uint32_t retries) {
    return guarded([&]() -> std::int32_t {
        return JOVInitDeviceEx(handle, address, transport, 0, JOVUSMSettings{}, timeout, retries);
    });
}

std::int32_t JOVInitDeviceEx(void* handle, const char* address, std::int32_t transport, std::int32_t snmpVersion,
                             JOVUSMSettings settings, std::uint32_t timeout, std::uint32_t retries) {
    return guarded([&]() -> std::int32_t {
        return bind_device(handle, address, transport, snmpVersion, settings, timeout, retries, false);
    });
}

std::int16_t JOVIsSupportedOID(void* handle, const char* oid) {
    return guarded_short([&]() -> std::int16_t {
        CJOVPluginContext* context = context_of(handle);
        // Answers -2 for an unknown handle and 0 before any bind has made an option object. A null
        // or empty OID counts as supported.
        if (context == nullptr) return -2;
        if (!context->option) return 0;
        if (oid == nullptr || oid[0] == '\0') return 1;
        return context->option->is_supported_OID(oid) ? 1 : 0;
    });
}

std::int16_t JOVTransportAvailable(std::int32_t transport) {
    return guarded_short([&]() -> std::int16_t {
        P::EProtocol protocol = P::Unspecified;
        // Transport 3 is never reported available, although protocol_of maps it.
        if (!protocol_of(transport, &protocol) || transport == 3) return 0;
        bool available = false;
        // Answers 1 only when the query succeeds and reports the protocol available; a failed
        // query counts as unavailable.
        return pmc_protocol_available(protocol, &available) == kOk && available ? 1 : 0;
    });
}

std::int32_t JOVRefreshOptions(void* handle) {
    return guarded([&]() -> std::int32_t {
        CJOVPluginContext* context = context_of(handle);
        if (context == nullptr) return kErrBadArgument;
        if (!context->option) return kErrEmpty;
        return context->option->refresh_options();
    });
}

// The index argument is ignored, because Boolean options are read at index 0.
std::int32_t JOVGetOptionValueBoolean(void* handle, const char* key, std::uint16_t, std::int16_t* value) {
    return guarded([&]() -> std::int32_t {
        CJOVLumoNXAIOOption* option = nullptr;
        if (const std::int32_t code = option_of(handle, key, value, &option); code != kOk) return code;
        bool flag = false;
        const std::int32_t code = option->get_option(key, &flag, 0);  // Boolean options are not indexed
        if (code == kOk) *value = flag ? 1 : 0;
        return code;
    });
}

std::int32_t JOVGetOptionValueInteger(void* handle, const char* key, std::uint16_t index, std::int32_t* value) {
    return guarded([&]() -> std::int32_t {
        CJOVLumoNXAIOOption* option = nullptr;
        if (const std::int32_t code = option_of(handle, key, value, &option); code != kOk) return code;
        return option->get_option(key, value, index);
    });
}

std::int32_t JOVGetOptionValueUInteger(void* handle, const char* key, std::uint16_t index, std::uint32_t* value) {
    return guarded([&]() -> std::int32_t {
        CJOVLumoNXAIOOption* option = nullptr;
        if (const std::int32_t code = option_of(handle, key, value, &option); code != kOk) return code;
        return option->get_option(key, value, index);
    });
}

std::int32_t JOVGetOptionValueString(void* handle, const char* key, std::uint16_t index, char* buffer) {
    return guarded([&]() -> std::int32_t {
        CJOVLumoNXAIOOption* option = nullptr;
        if (const std::int32_t code = option_of(handle, key, buffer, &option); code != kOk) return code;
        const char* text = nullptr;
        const std::int32_t code = option->get_option(key, &text, index);
        // The caller's buffer is taken to be 256 bytes wide.
        if (code == kOk) copy_bounded(buffer, 256, text, std::strlen(text));
        return code;
    });
}

std::int32_t JOVGetNumberOfStorageInfo(void* handle, std::int32_t* count) {
    return guarded([&]() -> std::int32_t {
        return count_of(handle, count, [&](CJOVDeviceStatus& s) { return s.storage_count(count); });
    });
}
std::int32_t JOVGetStorageInfo(void* handle, std::int32_t index, JOVStorageInfo* record) {
    return guarded([&]() -> std::int32_t {
        return record_of(handle, record, [&](CJOVDeviceStatus& s) { return s.storage(index, record); });
    });
}
std::int32_t JOVGetNumberOfDeviceInfo(void* handle, std::int32_t* count) {
    return guarded([&]() -> std::int32_t {
        return count_of(handle, count, [&](CJOVDeviceStatus& s) { return s.device_count(count); });
    });
}
std::int32_t JOVGetDeviceInfo(void* handle, std::int32_t index, JOVDeviceInfo* record) {
    return guarded([&]() -> std::int32_t {
        return record_of(handle, record, [&](CJOVDeviceStatus& s) { return s.device(index, record); });
    });
}
std::int32_t JOVGetNumberOfInputTrayInfo(void* handle, std::int32_t* count) {
    return guarded([&]() -> std::int32_t {
        return count_of(handle, count, [&](CJOVDeviceStatus& s) { return s.input_tray_count(count); });
    });
}
std::int32_t JOVGetInputTrayInfo(void* handle, std::int32_t index, JOVInputTrayInfo* record) {
    return guarded([&]() -> std::int32_t {
        return record_of(handle, record, [&](CJOVDeviceStatus& s) { return s.input_tray(index, record); });
    });
}
std::int32_t JOVGetNumberOfOutputTrayInfo(void* handle, std::int32_t* count) {
    return guarded([&]() -> std::int32_t {
        return count_of(handle, count, [&](CJOVDeviceStatus& s) { return s.output_tray_count(count); });
    });
}
std::int32_t JOVGetOutputTrayInfo(void* handle, std::int32_t index, JOVOutputTrayInfo* record) {
    return guarded([&]() -> std::int32_t {
        return record_of(handle, record, [&](CJOVDeviceStatus& s) { return s.output_tray(index, record); });
    });
}
std::int32_t JOVGetNumberOfTonerInfo(void* handle, std::int32_t* count) {
    return guarded([&]() -> std::int32_t {
        return count_of(handle, count, [&](CJOVDeviceStatus& s) { return s.toner_count(count); });
    });
}
std::int32_t JOVGetTonerInfo(void* handle, std::int32_t index, JOVTonerInfo* record) {
    return guarded([&]() -> std::int32_t {
        return record_of(handle, record, [&](CJOVDeviceStatus& s) { return s.toner(index, record); });
    });
}
std::int32_t JOVGetNumberOfAlertInfo(void* handle, std::int32_t* count) {
    return guarded([&]() -> std::int32_t {
        return count_of(handle, count, [&](CJOVDeviceStatus& s) { return s.alert_count(count); });
    });
}
std::int32_t JOVGetAlertInfo(void* handle, std::int32_t index, JOVAlertInfo* record) {
    return guarded([&]() -> std::int32_t {
        return record_of(handle, record, [&](CJOVDeviceStatus& s) { return s.alert(index, record); });
    });
}

std::int32_t JOVGetNumberOfJobInfo(void* handle, std::int32_t kind, std::int32_t* count) {
    return guarded([&]() -> std::int32_t {
        // The kind is checked before count_of, so a bad kind gives kErrBadArgument even when no
        // device is bound.
        if (context_of(handle) == nullptr || count == nullptr || kind < 0 || kind > 2) return kErrBadArgument;
        return count_of(handle, count, [&](CJOVDeviceStatus& s) { return s.job_count(kind, count); });
    });
}
std::int32_t JOVGetJobInfo(void* handle, std::int32_t index, JOVJobInfo* record) {
    return guarded([&]() -> std::int32_t {
        return record_of(handle, record, [&](CJOVDeviceStatus& s) { return s.job(index, record); });
    });
}

std::int32_t JOVGetPrinterInfo(void* handle, JOVPrinterInfo* record) {
    return guarded([&]() -> std::int32_t {
        return record_of(handle, record, [&](CJOVDeviceStatus& s) { return s.printer_info(record); });
    });
}

std::int32_t JOVCancelJob(void* handle, const char* jobId) {
    return guarded([&]() -> std::int32_t {
        // The identifier stands in the record's place, so a null jobId is refused by status_of.
        return record_of(handle, jobId, [&](CJOVDeviceStatus& s) { return s.cancel_job(jobId); });
    });
}

std::int32_t JOVGetCharSet(void* handle, std::int32_t which, std::int32_t* charset) {
    return guarded([&]() -> std::int32_t {
        // As with the job count, a bad which is refused before the bound status object is looked
        // for.
        if (context_of(handle) == nullptr || charset == nullptr || which < 0 || which > 1) return kErrBadArgument;
        return record_of(handle, charset, [&](CJOVDeviceStatus& s) { return s.character_set(which, charset); });
    });
}

// The extension for printers of any maker.

std::int32_t JOVFindDeviceAnyModel(void* handle, const char* destination, std::int32_t transport,
                                   std::int32_t snmpVersion, JOVUSMSettings settings, std::uint32_t timeout,
                                   std::uint32_t retries, std::int32_t* count) {
    return guarded([&]() -> std::int32_t {
        return find_devices(handle, destination, transport, snmpVersion, settings, timeout, retries, count, true);
    });
}

std::int32_t JOVInitDeviceAnyModel(void* handle, const char* address, std::int32_t transport,
                                   std::int32_t snmpVersion, JOVUSMSettings settings, std::uint32_t timeout,
                                   std::uint32_t retries) {
    return guarded([&]() -> std::int32_t {
        return bind_device(handle, address, transport, snmpVersion, settings, timeout, retries, true);
    });
}

std::int32_t JOVGetNumberOfSupplyInfo(void* handle, std::int32_t* count) {
    return guarded([&]() -> std::int32_t {
        return count_of(handle, count, [&](CJOVDeviceStatus& s) { return s.supply_count(count); });
    });
}

std::int32_t JOVGetSupplyInfo(void* handle, std::int32_t index, JOVSupplyInfo* record) {
    return guarded([&]() -> std::int32_t {
        return record_of(handle, record, [&](CJOVDeviceStatus& s) { return s.supply(index, record); });
    });
}

// The extension for those who look after printers.

std::int32_t JOVGetIdentityInfo(void* handle, JOVIdentityInfo* record) {
    return guarded([&]() -> std::int32_t {
        return record_of(handle, record, [&](CJOVDeviceStatus& s) { return s.identity(record); });
    });
}

std::int32_t JOVGetNumberOfMarkerInfo(void* handle, std::int32_t* count) {
    return guarded([&]() -> std::int32_t {
        return count_of(handle, count, [&](CJOVDeviceStatus& s) { return s.marker_count(count); });
    });
}

std::int32_t JOVGetMarkerInfo(void* handle, std::int32_t index, JOVMarkerInfo* record) {
    return guarded([&]() -> std::int32_t {
        return record_of(handle, record, [&](CJOVDeviceStatus& s) { return s.marker(index, record); });
    });
}

std::int32_t JOVGetSupplyDetailInfo(void* handle, std::int32_t index, JOVSupplyDetailInfo* record) {
    return guarded([&]() -> std::int32_t {
        return record_of(handle, record, [&](CJOVDeviceStatus& s) { return s.supply_detail(index, record); });
    });
}

std::int32_t JOVGetNumberOfAlertDetailInfo(void* handle, std::int32_t* count) {
    return guarded([&]() -> std::int32_t {
        return count_of(handle, count, [&](CJOVDeviceStatus& s) { return s.alert_detail_count(count); });
    });
}

std::int32_t JOVGetAlertDetailInfo(void* handle, std::int32_t index, JOVAlertDetailInfo* record) {
    return guarded([&]() -> std::int32_t {
        return record_of(handle, record, [&](CJOVDeviceStatus& s) { return s.alert_detail(index, record); });
    });
}

// The extension for reading tables with GetBulk.

std::int32_t JOVSetTableReading(void* handle, std::int32_t maxRepetitions) {
    return guarded([&]() -> std::int32_t {
        CJOVPluginContext* context = context_of(handle);
        if (context == nullptr) return kErrBadArgument;
        if (!context->status) return kErrEmpty;
        // kErrEmpty before any bind has made a status object.
        return context->status->set_table_reading(maxRepetitions);
    });
}

std::int32_t JOVGetTableReading(void* handle, std::int32_t* maxRepetitions) {
    return guarded([&]() -> std::int32_t {
        return record_of(handle, maxRepetitions, [&](CJOVDeviceStatus& s) {
            *maxRepetitions = s.table_reading();
            return kOk;
        });
    });
}

// The extension for the status read at once.

std::int32_t JOVReadStatusAtOnce(void* handle, std::int32_t* exchanges) {
    return guarded([&]() -> std::int32_t {
        return count_of(handle, exchanges, [&](CJOVDeviceStatus& s) { return s.read_at_once(exchanges); });
    });
}

std::int32_t JOVForgetStatusReading(void* handle) {
    return guarded([&]() -> std::int32_t {
        CJOVPluginContext* context = context_of(handle);
        if (context == nullptr) return kErrBadArgument;
        if (!context->status) return kErrEmpty;
        // The next read then goes back to the device instead of the status read at once.
        context->status->forget_reading();
        return kOk;
    });
}

// The extension for texts whole.

std::int32_t JOVGetRecordText(void* handle, std::int32_t table, std::int32_t index, std::int32_t field,
                              char* buffer, std::int32_t size, std::int32_t* length) {
    return guarded([&]() -> std::int32_t {
        // A null buffer is allowed only with size 0, which asks only for the length.
        if (size < 0 || (buffer == nullptr && size > 0)) return kErrBadArgument;
        return record_of(handle, length, [&](CJOVDeviceStatus& s) {
            // A null text pointer is answered as a text of length 0.
            const std::string* octets = nullptr;
            if (const std::int32_t code = s.record_text(table, index, field, &octets); code != kOk) return code;
            const std::size_t whole = octets != nullptr ? octets->size() : 0;
            // *length is always the whole text, so the caller can see truncation. For example, a
            // 300-byte text with size 256 copies 256 bytes and reports 300; no terminator is
            // added.
            const std::size_t copied = std::min(whole, static_cast<std::size_t>(size));
            if (copied > 0) std::memcpy(buffer, octets->data(), copied);
            *length = static_cast<std::int32_t>(whole);
            return kOk;
        });
    });
}

// The extension for the size of a GetBulk answer.

std::int32_t JOVSetBulkBindings(void* handle, std::int32_t maxBindings) {
    return guarded([&]() -> std::int32_t {
        CJOVPluginContext* context = context_of(handle);
        if (context == nullptr) return kErrBadArgument;
        if (!context->status) return kErrEmpty;
        // kErrEmpty before any bind has made a status object; the limit itself is checked by the
        // status object.
        return context->status->set_bulk_bindings(maxBindings);
    });
}

}  // extern "C"
