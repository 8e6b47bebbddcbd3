// The printer plug-in's C++ classes: the SNMPv3 credentials interface and
// the two exported option objects.
//
// CJOVLumoNXAIOOption binds to a printer of the supported model and reads
// its installed options in one pass; get_option then answers by key
// without contacting the printer again:
//
//     CJOVLumoNXAIOOption option;
//     MyCredentials usm;  // an IJOVPluginUSM; version 0 = community SNMPv1
//     if (option.Init(IPmcNetworkAddress::IPv4, "192.0.2.10", &usm, 3000, 2, 0) == 0 &&
//         option.refresh_options() == 0) {
//         const char* name = nullptr;
//         option.get_option("SysName", &name, 0);
//     }
//
// Texts from the printer longer than their member are cut to the member's
// width less one, and always NUL-terminated.
#pragma once

#include <cstdint>

#include "tolvcomm/export.h"
#include "tolvcomm/network_address.h"
#include "tolvprobe/jov.h"

namespace tolv::plugin {
struct DeviceEndpoint;
}

#if defined(TOLV_BUILDING_LIBRARY)
#define TOLV_HIDDEN __attribute__((visibility("hidden")))
#else
#define TOLV_HIDDEN
#endif

// One set of SNMP credentials: the SNMP version (0 SNMPv1, 1 SNMPv2c,
// 2 SNMPv3, -1 none chosen) and the SNMPv3 USM values. The text getters
// return pointers to the object's own members, valid for its life.
class IJOVPluginUSM {
public:
    virtual void set_settings(std::int32_t version, JOVUSMSettings settings) = 0;
    virtual void destroy() = 0;
    virtual std::int32_t get_version() = 0;
    virtual const char* get_security_name() = 0;
    virtual std::int32_t get_security_level() = 0;
    virtual std::int32_t get_auth_protocol() = 0;
    virtual std::int32_t get_priv_protocol() = 0;
    virtual const char* get_auth_passphrase() = 0;
    virtual const char* get_priv_passphrase() = 0;
    virtual const char* get_context_name() = 0;
    virtual ~IJOVPluginUSM() = default;
};

class IJOVDevCommOption {
public:
    virtual void destroy() = 0;
    virtual void SetCommunityStr(const char* community) = 0;
    virtual std::int32_t refresh_options() = 0;
    virtual std::int32_t Init(IPmcNetworkAddress::EProtocol protocol, const char* address, IJOVPluginUSM* usm,
                              std::uint32_t timeout, std::uint32_t retries, std::uint32_t maxMessage) = 0;
    virtual bool is_supported_OID(const char* oid) = 0;
    virtual std::int32_t get_option(const char* key, const char** value, int index) const = 0;
    virtual std::int32_t get_option(const char* key, std::uint32_t* value, int index) const = 0;
    virtual std::int32_t get_option(const char* key, std::int32_t* value, int index) const = 0;
    virtual std::int32_t get_option(const char* key, bool* value, int index) const = 0;

protected:
    ~IJOVDevCommOption() = default;
};

// Reads the installed options of a printer (see refresh_options) and
// answers get_option from what the last pass stored. Results: 0 success,
// -2 a null argument or unknown protocol, -5 an unknown key, -11 an input
// tray index out of range; a failing read passes its code on.
//
// Init(usm) reads the SNMP version and the USM values from `usm`; a null
// `usm` means community SNMPv1.
class TOLV_API CJOVDevCommOption : public IJOVDevCommOption {
public:
    static constexpr int kMaxDevices = 50;
    static constexpr int kMaxTrays = 20;

    struct DeviceEntry {
        std::int32_t index;   // hrDeviceIndex
        std::int32_t status;  // hrDeviceStatus
        char description[64];
    };
    struct InputTrayEntry {
        std::int32_t index;  // 1-based position of the row in the walk
        std::int32_t type;   // prtInputType
        std::int32_t media_size;
        std::int32_t media_direction;
        std::int32_t max_sheets;
        std::int32_t level_percent;
        std::int32_t feed_dimension;
        std::int32_t cross_feed_dimension;
        char name[64];
        char model[64];
        char description[256];
        char media_type[256];
    };
    struct OutputTrayEntry {
        std::int32_t index;
        std::int32_t type;             // prtOutputType
        std::int32_t offset_stacking;  // prtOutputOffsetStacking
    };

    CJOVDevCommOption();
    CJOVDevCommOption(const CJOVDevCommOption& other);
    CJOVDevCommOption& operator=(const CJOVDevCommOption& other);

    void destroy() override;
    void SetCommunityStr(const char* community) override;
    std::int32_t refresh_options() override;
    std::int32_t Init(IPmcNetworkAddress::EProtocol protocol, const char* address, IJOVPluginUSM* usm,
                      std::uint32_t timeout, std::uint32_t retries, std::uint32_t maxMessage) override;
    std::int32_t get_option(const char* key, const char** value, int index) const override;
    std::int32_t get_option(const char* key, std::uint32_t* value, int index) const override;
    std::int32_t get_option(const char* key, std::int32_t* value, int index) const override;
    std::int32_t get_option(const char* key, bool* value, int index) const override;
    virtual ~CJOVDevCommOption();

protected:
    std::int32_t refresh_system_attributes();
    std::int32_t get_sysLocation();
    std::int32_t refresh_hrdevice_table();
    std::int32_t refresh_input_tray_table();
    std::int32_t refresh_output_tray_table();
    std::int32_t refresh_memory_size();
    std::int32_t refresh_storage_info();
    std::int32_t refresh_prt_media_table();
    std::int32_t refresh_netware_attributes();
    // Reads major, minor and patch out of the ROM version text; -1 when it
    // is not "Printer Controller vX.Y.Z - Processor".
    std::int32_t parse_version_value();
    bool has_device_index(int index) const;
    void initialize_data();
    // Media size code and feed direction of a tray's chosen dimensions
    // (unit 4: micrometres); the outputs stay as they were without a match.
    void MediaDimensionToMediumSize(std::int32_t unit, std::int32_t feed, std::int32_t crossFeed,
                                    std::int32_t* sizeCode, std::int32_t* direction);
    // Capacity in sheets and level in percent (unit 8: sheets); the outputs
    // stay as they were for other units.
    void ConvertMediumLevel(std::int32_t unit, std::int32_t maxCapacity, std::int32_t current,
                            std::int32_t* maxSheets, std::int32_t* percent);

    IPmcNetworkAddress::EProtocol protocol_;
    char address_[64];
    std::uint16_t port_;
    std::uint32_t timeout_;
    std::uint32_t retries_;
    std::uint32_t max_message_;
    std::int32_t snmp_version_;
    const char* security_name_;
    std::int32_t security_level_;
    std::int32_t auth_protocol_;
    std::int32_t priv_protocol_;
    const char* auth_passphrase_;
    const char* priv_passphrase_;
    const char* context_name_;
    char community_[256];
    bool community_set_;
    char rom_version_[64];
    char sys_name_[256];
    char sys_location_[256];
    char netware_sap_name_[256];
    bool duplex_module_;
    bool unused_flag1_;
    bool manual_feed_tray_;
    bool offset_stacking_;
    bool unused_flag2_;
    bool device105_running_;
    bool device108_running_;
    bool unused_flag3_;
    bool unused_flag4_;
    bool unused_flag5_;
    bool unused_flag6_;
    bool hard_disk_;
    bool ram_disk_;
    bool last_output_not_center_;
    std::int32_t memory_size_kib_;
    std::int32_t spare_;
    std::int32_t rom_major_;
    std::int32_t rom_minor_;
    std::int32_t rom_patch_;
    std::int32_t device_count_;
    DeviceEntry devices_[kMaxDevices];
    std::int32_t input_tray_count_;
    InputTrayEntry input_trays_[kMaxTrays];
    std::int32_t output_tray_count_;
    OutputTrayEntry output_trays_[kMaxTrays];

private:
    friend class CJOVLumoNXAIOOption;
    // Where this object's requests go (internal to the library).
    TOLV_HIDDEN void describe_endpoint(tolv::plugin::DeviceEndpoint* endpoint) const;
    // The steps of refresh_options in order (refresh_options adds the guard
    // that keeps exceptions inside the library).
    TOLV_HIDDEN std::int32_t refresh_all();
};

// The option object for the supported printer model: Init binds only when
// the printer's sysObjectID begins with the model's prefix (-2 otherwise),
// and remembers the sysObjectID it read.
class TOLV_API CJOVLumoNXAIOOption : public CJOVDevCommOption {
public:
    CJOVLumoNXAIOOption();
    CJOVLumoNXAIOOption(const CJOVLumoNXAIOOption& other);
    CJOVLumoNXAIOOption& operator=(const CJOVLumoNXAIOOption& other);

    std::int32_t Init(IPmcNetworkAddress::EProtocol protocol, const char* address, IJOVPluginUSM* usm,
                      std::uint32_t timeout, std::uint32_t retries, std::uint32_t maxMessage) override;
    // True when `oid` is null or the printer's sysObjectID begins with it.
    bool is_supported_OID(const char* oid) override;
    std::int32_t get_option(const char* key, const char** value, int index) const override;
    std::int32_t get_option(const char* key, std::int32_t* value, int index) const override;
    std::int32_t get_option(const char* key, bool* value, int index) const override;
    using CJOVDevCommOption::get_option;
    ~CJOVLumoNXAIOOption() override;

private:
    TOLV_HIDDEN std::int32_t is_supported_device();

    char device_sys_object_id_[256];
};
