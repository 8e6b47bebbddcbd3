// CJOVDeviceFinder: discovery of the supported printers by one broadcast
// (IPv4, IPX) or multicast (IPv6) GetRequest of sysObjectID.0, with the
// host's filters; the printers found are read back newest first.
#pragma once

#include <cstdint>
#include <deque>

#include "client/find_device_snmp.h"
#include "tolvprobe/option.h"

namespace tolv::plugin {

// One supported model: a sysObjectID prefix and the model's name. A table
// ends with a row whose model is null.
struct SupportedDevice {
    const char* prefix;
    const char* model;
};

// The models the plug-in supports.
const SupportedDevice* supported_devices();

class CJOVDeviceFinder {
public:
    static constexpr int kFilterSlots = 50;
    static constexpr std::size_t kFieldWidth = 64;

    CJOVDeviceFinder() = default;
    ~CJOVDeviceFinder();
    CJOVDeviceFinder(const CJOVDeviceFinder&) = delete;
    CJOVDeviceFinder& operator=(const CJOVDeviceFinder&) = delete;

    void set_community(const char* community);
    // Prepares a new search (the found list is empty from here on).
    std::int32_t start(IPmcNetworkAddress::EProtocol protocol, const char* destination, IJOVPluginUSM* usm,
                       std::uint32_t timeout, std::uint32_t retries, std::uint32_t max_message);
    // Sends the request and keeps the supported responders that pass the
    // filters; *count receives how many. A responder whose address or
    // sysObjectID does not fit a 64-byte field is left out (a cut text
    // would name another device). With any_model every responder that
    // names its sysObjectID is kept, another model's named by its sysDescr
    // (asked too, and cut to the field).
    std::int32_t collect(const SupportedDevice* table, std::int32_t* count, bool any_model = false);

    // Filters are plain prefixes of the sysObjectID; the first 50 count.
    void add_filter(const char* filter);
    void clear_filters();
    void reset_position();
    // Copies the record under the cursor (64-byte buffers) and moves on;
    // false at the end or without a search.
    bool next_device(char* address, char* model, char* reserved, char* object_id);

    // Responders left out because a text did not fit, by the last collect.
    std::int32_t dropped_too_long() const { return dropped_too_long_; }

private:
    struct Found {
        char object_id[kFieldWidth];
        char model[kFieldWidth];
        char address[kFieldWidth];
    };
    bool passes_filters(const char* object_id) const;
    // Keeps the answers of supported printers that pass the filters.
    void keep_supported(IPmsSnmpPacketList* answers, IPmcPtrListIterator* it, const SupportedDevice* table,
                        bool any_model);

    IPmcFindDeviceSnmp* finder_ = nullptr;
    bool has_list_ = false;
    std::deque<Found> found_;  // newest first
    std::int32_t cursor_ = 0;
    char filters_[kFilterSlots][kFieldWidth] = {};
    const SupportedDevice* table_ = nullptr;
    char community_[256] = "";
    std::int32_t dropped_too_long_ = 0;
};

}  // namespace tolv::plugin
