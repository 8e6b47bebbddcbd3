// CJOVDevCommOption: one pass over the printer's MIBs stores what is
// installed; get_option answers by key from that pass.
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "plugin/device_request.h"
#include "plugin/field_text.h"
#include "plugin/jov_log.h"
#include "plugin/media_size.h"
#include "tolvcomm/result_codes.h"
#include "tolvprobe/option.h"

using namespace tolv;
using namespace tolv::plugin;
using P = IPmcNetworkAddress;

namespace {
// Compared with hrDeviceStatus, prtInputType and prtOutputOffsetStacking in the table walks below.
constexpr std::int32_t kDeviceRunning = 2;
constexpr std::int32_t kManualFeedTray = 5;
constexpr std::int32_t kOffsetStackingOn = 3;

// hrDeviceIndex values of the units the printer reports.
constexpr int kControllerDevice = 1;
// has_device_index looks these up for the Scanner, Copier and FAXUnit keys of get_option.
constexpr int kScannerDevice = 102;
constexpr int kCopierDevice = 103;
constexpr int kFaxDevice = 104;

constexpr const char* kSysName = "1.3.6.1.2.1.1.5";
constexpr const char* kSysLocation = "1.3.6.1.2.1.1.6";
constexpr const char* kHrMemorySize = "1.3.6.1.2.1.25.2.2";
constexpr const char* kNetWareSapName = "1.3.6.1.4.1.46712.8.64.4.2.1.7.10.19159104";
// Each hrStorageType value is matched against these by exact text, and kCenterTray against each
// output tray model, ignoring case.
constexpr const char* kHardDiskType = "1.3.6.1.2.1.25.2.1.4";
constexpr const char* kRamDiskType = "1.3.6.1.2.1.25.2.1.8";
constexpr const char* kCenterTray = "CENTER TRAY";

// The row callback reads one value per column in this order, so a column added or moved here needs
// a matching read at the same position.
constexpr const char* kDeviceColumns[] = {
    "1.3.6.1.2.1.25.3.2.1.1",  // hrDeviceIndex
    "1.3.6.1.2.1.25.3.2.1.3",  // hrDeviceDescr
    "1.3.6.1.2.1.25.3.2.1.5",  // hrDeviceStatus
};
// Read as seven integers, then four texts, by refresh_input_tray_table.
constexpr const char* kInputColumns[] = {
    "1.3.6.1.2.1.43.8.2.1.2",   // prtInputType
    "1.3.6.1.2.1.43.8.2.1.3",   // prtInputDimUnit
    "1.3.6.1.2.1.43.8.2.1.6",   // prtInputMediaDimFeedDirChosen
    "1.3.6.1.2.1.43.8.2.1.7",   // prtInputMediaDimXFeedDirChosen
    "1.3.6.1.2.1.43.8.2.1.8",   // prtInputCapacityUnit
    "1.3.6.1.2.1.43.8.2.1.9",   // prtInputMaxCapacity
    "1.3.6.1.2.1.43.8.2.1.10",  // prtInputCurrentLevel
    "1.3.6.1.2.1.43.8.2.1.13",  // prtInputName
    "1.3.6.1.2.1.43.8.2.1.15",  // prtInputModel
    "1.3.6.1.2.1.43.8.2.1.18",  // prtInputDescription
    "1.3.6.1.2.1.43.8.2.1.21",  // prtInputMediaType
};
// Read as integer, text, text, integer by refresh_output_tray_table.
constexpr const char* kOutputColumns[] = {
    "1.3.6.1.2.1.43.9.2.1.2",   // prtOutputType
    "1.3.6.1.2.1.43.9.2.1.7",   // prtOutputName
    "1.3.6.1.2.1.43.9.2.1.9",   // prtOutputModel
    "1.3.6.1.2.1.43.9.2.1.24",  // prtOutputOffsetStacking
};
constexpr const char* kStorageColumns[] = {
    "1.3.6.1.2.1.25.2.3.1.1",  // hrStorageIndex
    "1.3.6.1.2.1.25.2.3.1.2",  // hrStorageType
};
constexpr const char* kMediaPathColumns[] = {
    "1.3.6.1.2.1.43.13.4.1.9",  // prtMediaPathType
};

using Tray = CJOVDevCommOption::InputTrayEntry;

// Maps an integer get_option key to a tray field through a pointer to member. Keys are searched in
// order and compared exactly.
struct IntegerTrayKey {
    const char* key;
    std::int32_t Tray::*field;
};
constexpr IntegerTrayKey kIntegerTrayKeys[] = {
    {"InputTrayIndex", &Tray::index},
    {"InputTrayType", &Tray::type},
    {"InputTrayMediaSize", &Tray::media_size},
    {"InputTrayMediaDirection", &Tray::media_direction},
    {"InputTrayMaxCapacityInSheets", &Tray::max_sheets},
    {"InputTrayCurrentLevelInPercent", &Tray::level_percent},
    {"InputTrayMediaDimFeedDirChosen", &Tray::feed_dimension},
    {"InputTrayMediaDimXFeedDirChosen", &Tray::cross_feed_dimension},
};

// Text keys use accessor functions rather than member pointers, which gives every text field the
// same pointer type.
struct TextTrayKey {
    const char* key;
    const char* (*field)(const Tray&);
};
constexpr TextTrayKey kTextTrayKeys[] = {
    {"InputTrayName", [](const Tray& tray) -> const char* { return tray.name; }},
    {"InputTrayModelName", [](const Tray& tray) -> const char* { return tray.model; }},
    {"InputTrayDescription", [](const Tray& tray) -> const char* { return tray.description; }},
    {"InputTrayMediaType", [](const Tray& tray) -> const char* { return tray.media_type; }},
};

// Exact, case-sensitive comparison. key must not be null, which every get_option overload checks
// first.
bool same(const char* key, const char* name) { return std::strcmp(key, name) == 0; }
}  // namespace

// The device stays unconfigured until Init. initialize_data clears the results so that get_option
// answers false, zero or empty text before the first refresh.
CJOVDevCommOption::CJOVDevCommOption()
    : protocol_(P::Unspecified),
      address_{},
      port_(0),
      timeout_(0),
      retries_(0),
      max_message_(0),
      snmp_version_(0),
      security_name_(nullptr),
      security_level_(0),
      auth_protocol_(0),
      priv_protocol_(0),
      auth_passphrase_(nullptr),
      priv_passphrase_(nullptr),
      context_name_(nullptr),
      community_{},
      community_set_(false) {
    initialize_data();
}

// Member-wise copy: text buffers are copied element by element, while pointer members such as the
// credentials are copied as pointers and refer to the same data.
CJOVDevCommOption::CJOVDevCommOption(const CJOVDevCommOption& other) = default;
CJOVDevCommOption& CJOVDevCommOption::operator=(const CJOVDevCommOption& other) = default;
CJOVDevCommOption::~CJOVDevCommOption() = default;

// Deletes this object, so it must have been created with new and must not be used afterwards.
void CJOVDevCommOption::destroy() { delete this; }

// Marks the community as set even for empty text. describe_endpoint passes community_ only after
// this call and nullptr otherwise.
void CJOVDevCommOption::SetCommunityStr(const char* community) {
    copy_field(community_, community);
    community_set_ = true;
}

std::int32_t CJOVDevCommOption::Init(P::EProtocol protocol, const char* address, IJOVPluginUSM* usm,
                                     std::uint32_t timeout, std::uint32_t retries, std::uint32_t maxMessage) {
    // An address that does not fit is refused rather than cut: a cut text
    // could name another device.
    if (address == nullptr || std::strlen(address) >= sizeof address_) return kErrBadArgument;
    copy_field(address_, address);
    protocol_ = protocol;
    // address_ and protocol_ are already stored, so when snmp_port_of fails they stay changed
    // while timeout, retries and credentials keep their earlier values.
    if (const std::int32_t code = snmp_port_of(protocol, &port_); code != kOk) return code;
    timeout_ = timeout;
    retries_ = retries;
    max_message_ = maxMessage;
    DeviceEndpoint credentials;
    // Credentials are taken field by field from usm. Each refresh step reads them back through
    // describe_endpoint.
    read_credentials(usm, &credentials);
    snmp_version_ = credentials.version;
    security_name_ = credentials.security_name;
    security_level_ = credentials.security_level;
    auth_protocol_ = credentials.auth_protocol;
    priv_protocol_ = credentials.priv_protocol;
    auth_passphrase_ = credentials.auth_passphrase;
    priv_passphrase_ = credentials.priv_passphrase;
    context_name_ = credentials.context_name;
    return kOk;
}

// endpoint->address points into address_, so the endpoint is usable only while this object lives
// and until Init changes the address.
void CJOVDevCommOption::describe_endpoint(DeviceEndpoint* endpoint) const {
    endpoint->protocol = protocol_;
    endpoint->address = address_;
    endpoint->port = port_;
    endpoint->version = snmp_version_;
    endpoint->security_name = security_name_;
    endpoint->security_level = security_level_;
    endpoint->auth_protocol = auth_protocol_;
    endpoint->priv_protocol = priv_protocol_;
    endpoint->auth_passphrase = auth_passphrase_;
    endpoint->priv_passphrase = priv_passphrase_;
    endpoint->context_name = context_name_;
    endpoint->timeout = timeout_;
    endpoint->retries = retries_;
    endpoint->max_message = max_message_;
    endpoint->community = community_set_ ? community_ : nullptr;
}

// Text buffers are emptied through their first character, and counts and flags are zeroed. The
// tables are zeroed whole, so slots past a new count hold no data from an earlier pass.
void CJOVDevCommOption::initialize_data() {
    rom_version_[0] = sys_name_[0] = sys_location_[0] = netware_sap_name_[0] = '\0';
    duplex_module_ = unused_flag1_ = manual_feed_tray_ = offset_stacking_ = unused_flag2_ = false;
    device105_running_ = device108_running_ = false;
    unused_flag3_ = unused_flag4_ = unused_flag5_ = unused_flag6_ = false;
    hard_disk_ = ram_disk_ = last_output_not_center_ = false;
    memory_size_kib_ = spare_ = 0;
    rom_major_ = rom_minor_ = rom_patch_ = 0;
    device_count_ = input_tray_count_ = output_tray_count_ = 0;
    std::memset(devices_, 0, sizeof devices_);
    std::memset(input_trays_, 0, sizeof input_trays_);
    std::memset(output_trays_, 0, sizeof output_trays_);
}

std::int32_t CJOVDevCommOption::refresh_options() {
    return without_exceptions([this] { return refresh_all(); });
}

// Runs the steps in this order and returns the first failing code. Results of earlier steps stay,
// and fields of later steps remain cleared.
std::int32_t CJOVDevCommOption::refresh_all() {
    initialize_data();
    using Step = std::int32_t (CJOVDevCommOption::*)();
    static constexpr Step kSteps[] = {
        &CJOVDevCommOption::refresh_system_attributes, &CJOVDevCommOption::get_sysLocation,
        &CJOVDevCommOption::refresh_hrdevice_table,    &CJOVDevCommOption::refresh_input_tray_table,
        &CJOVDevCommOption::refresh_output_tray_table, &CJOVDevCommOption::refresh_memory_size,
        &CJOVDevCommOption::refresh_storage_info,      &CJOVDevCommOption::refresh_prt_media_table,
        &CJOVDevCommOption::refresh_netware_attributes,
    };
    for (const Step step : kSteps) {
        if (const std::int32_t code = (this->*step)(); code != kOk) return code;
    }
    return kOk;
}

std::int32_t CJOVDevCommOption::refresh_system_attributes() {
    DeviceEndpoint device;
    describe_endpoint(&device);
    return read_text_or_empty(device, kSysName, true, sys_name_, sizeof sys_name_, false);
}

std::int32_t CJOVDevCommOption::get_sysLocation() {
    DeviceEndpoint device;
    describe_endpoint(&device);
    return read_text_or_empty(device, kSysLocation, true, sys_location_, sizeof sys_location_, false);
}

// A failing read returns its code before any field of this object changes.
std::int32_t CJOVDevCommOption::refresh_hrdevice_table() {
    DeviceEndpoint device;
    describe_endpoint(&device);
    return walk_table(device, kDeviceColumns, [this](RowReader& row) {
        DeviceEntry entry{};
        std::int32_t code = row.next_integer(&entry.index);
        if (code == kOk) code = row.next_text(entry.description, sizeof entry.description);
        if (code == kOk) code = row.next_integer(&entry.status);
        if (code != kOk) return code;
        // These two flags are set only when the row's status equals kDeviceRunning.
        if (entry.index == 105 && entry.status == kDeviceRunning) device105_running_ = true;
        if (entry.index == 108 && entry.status == kDeviceRunning) device108_running_ = true;
        // The row with index 1 supplies rom_version_, which parse_version_value later splits.
        if (entry.index == kControllerDevice) copy_field(rom_version_, entry.description);
        // Rows beyond kMaxDevices are dropped after the flags above are set, so has_device_index
        // cannot find them.
        if (device_count_ < kMaxDevices) devices_[device_count_++] = entry;
        return kOk;
    });
}

std::int32_t CJOVDevCommOption::refresh_input_tray_table() {
    DeviceEndpoint device;
    describe_endpoint(&device);
    // Counts the rows seen by this walk, starting at 1, and becomes tray.index. The table's own
    // index column is not read, and a row that fails still used up its number.
    std::int32_t row_number = 0;
    return walk_table(device, kInputColumns, [this, &row_number](RowReader& row) {
        ++row_number;
        Tray tray{};
        std::int32_t dim_unit = 0;
        std::int32_t capacity_unit = 0;
        std::int32_t max_capacity = 0;
        std::int32_t current_level = 0;
        std::int32_t code = row.next_integer(&tray.type);
        if (code == kOk) code = row.next_integer(&dim_unit);
        if (code == kOk) code = row.next_integer(&tray.feed_dimension);
        if (code == kOk) code = row.next_integer(&tray.cross_feed_dimension);
        if (code == kOk) code = row.next_integer(&capacity_unit);
        if (code == kOk) code = row.next_integer(&max_capacity);
        if (code == kOk) code = row.next_integer(&current_level);
        if (code == kOk) code = row.next_text(tray.name, sizeof tray.name);
        if (code == kOk) code = row.next_text(tray.model, sizeof tray.model);
        if (code == kOk) code = row.next_text(tray.description, sizeof tray.description);
        if (code == kOk) code = row.next_text(tray.media_type, sizeof tray.media_type);
        if (code != kOk) return code;
        tray.index = row_number;
        // Preset so that a conversion which leaves these fields unwritten keeps the unknown
        // markers. Likewise, -1 below marks sheets and percent as unknown.
        tray.media_size = kUnknownMediaSize;
        tray.media_direction = kUnknownDirection;
        MediaDimensionToMediumSize(dim_unit, tray.feed_dimension, tray.cross_feed_dimension, &tray.media_size,
                                   &tray.media_direction);
        tray.max_sheets = -1;
        tray.level_percent = -1;
        ConvertMediumLevel(capacity_unit, max_capacity, current_level, &tray.max_sheets, &tray.level_percent);
        // This flag is set even for rows later dropped beyond kMaxTrays.
        if (tray.type == kManualFeedTray) manual_feed_tray_ = true;
        if (input_tray_count_ < kMaxTrays) input_trays_[input_tray_count_++] = tray;
        return kOk;
    });
}

std::int32_t CJOVDevCommOption::refresh_output_tray_table() {
    DeviceEndpoint device;
    describe_endpoint(&device);
    std::int32_t row_number = 0;
    return walk_table(device, kOutputColumns, [this, &row_number](RowReader& row) {
        ++row_number;
        OutputTrayEntry tray{};
        char name[64];
        char model[64];
        std::int32_t code = row.next_integer(&tray.type);
        if (code == kOk) code = row.next_text(name, sizeof name);
        if (code == kOk) code = row.next_text(model, sizeof model);
        if (code == kOk) code = row.next_integer(&tray.offset_stacking);
        if (code != kOk) return code;
        tray.index = row_number;
        // Overwritten on every row, so it reflects only the last row read: true when that model is
        // not CENTER TRAY, ignoring case.
        last_output_not_center_ = strcasecmp(model, kCenterTray) != 0;
        // Any row with value 3 sets the flag. Nothing within a pass clears it.
        if (tray.offset_stacking == kOffsetStackingOn) offset_stacking_ = true;
        if (output_tray_count_ < kMaxTrays) output_trays_[output_tray_count_++] = tray;
        return kOk;
    });
}

std::int32_t CJOVDevCommOption::refresh_memory_size() {
    DeviceEndpoint device;
    describe_endpoint(&device);
    // Kept in KiB; get_option's MByte key derives from it.
    return read_integer(device, kHrMemorySize, true, &memory_size_kib_, true);
}

std::int32_t CJOVDevCommOption::refresh_storage_info() {
    DeviceEndpoint device;
    describe_endpoint(&device);
    return walk_table(device, kStorageColumns, [this](RowReader& row) {
        std::int32_t index = 0;
        char type[64];
        std::int32_t code = row.next_integer(&index);
        if (code == kOk) code = row.next_text(type, sizeof type);
        if (code != kOk) return code;
        // The whole type OID must match exactly and case-sensitively. Any matching row sets the
        // flag for the rest of the pass.
        if (std::strcmp(type, kHardDiskType) == 0) hard_disk_ = true;
        if (std::strcmp(type, kRamDiskType) == 0) ram_disk_ = true;
        return kOk;
    });
}

// Only prtMediaPathType is read; rows of other types leave duplex_module_ as it was.
std::int32_t CJOVDevCommOption::refresh_prt_media_table() {
    DeviceEndpoint device;
    describe_endpoint(&device);
    return walk_table(device, kMediaPathColumns, [this](RowReader& row) {
        std::int32_t type = 0;
        if (const std::int32_t code = row.next_integer(&type); code != kOk) return code;
        if (type == 3 || type == 4) duplex_module_ = true;  // duplex paths: long or short edge
        return kOk;
    });
}

std::int32_t CJOVDevCommOption::refresh_netware_attributes() {
    DeviceEndpoint device;
    describe_endpoint(&device);
    // The value is read from a vendor-specific OID into its own buffer.
    return read_text_or_empty(device, kNetWareSapName, false, netware_sap_name_, sizeof netware_sap_name_, true);
}

// Splits rom_version_ into three numbers. For example, "Printer Controller v2.10.3 - Processor"
// gives 2, 10 and 3.
std::int32_t CJOVDevCommOption::parse_version_value() {
    int major = 0;
    int minor = 0;
    int patch = 0;
    // sscanf counts only converted numbers, so text after the third number is not checked. With
    // fewer than three, the rom fields keep their values and the code from log_failure is
    // returned.
    if (std::sscanf(rom_version_, "Printer Controller v%d.%d.%d - Processor", &major, &minor, &patch) != 3) {
        return log_failure("invalid PrinterROMVersion format", kErrPlatform);
    }
    rom_major_ = major;
    rom_minor_ = minor;
    rom_patch_ = patch;
    return kOk;
}

// Linear search over the stored device rows only.
bool CJOVDevCommOption::has_device_index(int index) const {
    for (std::int32_t i = 0; i < device_count_; ++i) {
        if (devices_[i].index == index) return true;
    }
    return false;
}

// Returns without writing when either output pointer is null; otherwise media_dimension_to_size
// does the conversion.
void CJOVDevCommOption::MediaDimensionToMediumSize(std::int32_t unit, std::int32_t feed, std::int32_t crossFeed,
                                                   std::int32_t* sizeCode, std::int32_t* direction) {
    if (sizeCode == nullptr || direction == nullptr) return;
    media_dimension_to_size(unit, feed, crossFeed, sizeCode, direction);
}

// Returns without writing when either output pointer is null; otherwise convert_medium_level fills
// both values.
void CJOVDevCommOption::ConvertMediumLevel(std::int32_t unit, std::int32_t maxCapacity, std::int32_t current,
                                           std::int32_t* maxSheets, std::int32_t* percent) {
    if (maxSheets == nullptr || percent == nullptr) return;
    convert_medium_level(unit, maxCapacity, current, maxSheets, percent);
}

// index is unused. Answers come from the last refresh pass.
std::int32_t CJOVDevCommOption::get_option(const char* key, bool* value, int /*index*/) const {
    if (key == nullptr || value == nullptr) return kErrBadArgument;
    if (same(key, "Scanner")) {
        *value = has_device_index(kScannerDevice);
    } else if (same(key, "Copier")) {
        *value = has_device_index(kCopierDevice);
    } else if (same(key, "FAXUnit")) {
        *value = has_device_index(kFaxDevice);
    } else if (same(key, "HardDisk")) {
        *value = hard_disk_;
    } else if (same(key, "RamDisk")) {
        *value = ram_disk_;
    } else if (same(key, "DuplexModule")) {
        *value = duplex_module_;
    } else if (same(key, "InTrayMSI")) {
        *value = manual_feed_tray_;
    } else {
        // Unknown keys, including known keys in a different case.
        return kErrNotSupported;
    }
    return kOk;
}

std::int32_t CJOVDevCommOption::get_option(const char* key, std::int32_t* value, int index) const {
    if (key == nullptr || value == nullptr) return kErrBadArgument;
    // Scalar keys ignore index. MemorySizeInMByte truncates, so 1536 KiB gives 1.
    if (same(key, "MemorySizeInKByte")) {
        *value = memory_size_kib_;
    } else if (same(key, "MemorySizeInMByte")) {
        *value = memory_size_kib_ / 1024;
    } else if (same(key, "NumberOfInputTray")) {
        *value = input_tray_count_;
    } else {
        for (const IntegerTrayKey& tray_key : kIntegerTrayKeys) {
            if (!same(key, tray_key.key)) continue;
            // index is 0-based while the stored InputTrayIndex is 1-based, so index 0 yields
            // InputTrayIndex 1. A known key with a bad index gives kErrIndexRange; an unknown key
            // gives kErrNotSupported.
            if (index < 0 || index >= input_tray_count_) return kErrIndexRange;
            *value = input_trays_[index].*tray_key.field;
            return kOk;
        }
        return kErrNotSupported;
    }
    return kOk;
}

std::int32_t CJOVDevCommOption::get_option(const char* key, std::uint32_t* value, int /*index*/) const {
    if (key == nullptr || value == nullptr) return kErrBadArgument;
    return kErrNotSupported;  // no option is an unsigned number
}

// The returned pointers refer to this object's buffers. They stay valid while the object lives,
// and they show new text after the next refresh.
std::int32_t CJOVDevCommOption::get_option(const char* key, const char** value, int index) const {
    if (key == nullptr || value == nullptr) return kErrBadArgument;
    if (same(key, "PrinterRomVersion")) {
        *value = rom_version_;
    } else if (same(key, "SysName")) {
        *value = sys_name_;
    } else if (same(key, "SysLocation")) {
        *value = sys_location_;
    } else if (same(key, "NetWareSAPUnitName")) {
        *value = netware_sap_name_;
    } else {
        for (const TextTrayKey& tray_key : kTextTrayKeys) {
            if (!same(key, tray_key.key)) continue;
            // Same 0-based index check as the integer tray keys, against input_tray_count_.
            if (index < 0 || index >= input_tray_count_) return kErrIndexRange;
            *value = tray_key.field(input_trays_[index]);
            return kOk;
        }
        return kErrNotSupported;
    }
    return kOk;
}
