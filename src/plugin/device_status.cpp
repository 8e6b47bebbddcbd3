// CJOVDeviceStatus: the status tables (jobs, character sets and cancel are
// in job_table.cpp).
#include "plugin/device_status.h"
#include "plugin/status_columns.h"

#include <chrono>
#include <cstring>

#include "plugin/code_rules.h"
#include "plugin/field_text.h"
#include "plugin/record_cache.h"
#include "plugin/released.h"
#include "tolvcomm/result_codes.h"

namespace tolv::plugin {

namespace {
using P = IPmcNetworkAddress;
// The supply type value that toner_count keeps; rows with any other type are dropped.
constexpr std::int32_t kToner = 3;


// Reads the integers in order; stops at the first failure.
std::int32_t next_integers(RowReader& row, std::initializer_list<std::int32_t*> fields) {
    // The pointers are filled in the order given, which must follow the table's column order.
    for (std::int32_t* field : fields) {
        if (const std::int32_t code = row.next_integer(field); code != kOk) return code;
    }
    return kOk;
}

template <std::size_t N>
std::int32_t next_text(RowReader& row, char (&field)[N]) {
    // The width comes from the array's own size, so the text is always cut to the field.
    return row.next_text(field, N);
}

// An OID-valued column through a code rule.
std::int32_t next_code(RowReader& row, std::int32_t (*rule)(const char*), std::int32_t* code_out) {
    // The whole text is kept by RowReader under this local buffer, and whole_texts_in leaves it
    // out because the buffer lies outside the record.
    char oid[256];
    if (const std::int32_t code = row.next_text(oid, sizeof oid); code != kOk) return code;
    *code_out = rule(oid);
    return kOk;
}

// Clears the records, walks the table into them, and writes their number.
// A read that fails part-way keeps nothing: the records of a status table
// are all of one walk or none, so a host never takes a partial table for
// the whole.
template <class Record, std::size_t N>
std::int32_t collect(const DeviceEndpoint& device, const char* const (&columns)[N], RecordTable<Record>* table,
                     std::int32_t* count, std::int32_t (*read)(RowReader&, Record*, bool*)) {
    // Clearing first means the records left after a failed count are never those of an earlier
    // call.
    table->clear();
    const std::int32_t code = walk_table(device, columns, [&](RowReader& row) {
        // Each row starts from a zeroed record, so fields a row lacks read as zero.
        Record record{};
        bool keep = true;
        if (const std::int32_t row_code = read(row, &record, &keep); row_code != kOk) return row_code;
        // A row with keep false (toner_count's other supply types) is read but not stored.
        if (keep) {
            table->records.push_back(record);
            // Texts are pushed in step with records, so index i refers to the same row in both.
            table->texts.push_back(row.whole_texts_in(&record, sizeof record));
        }
        return kOk;
    });
    // A walk stopped by the row limit returns kOk, so its rows are kept.
    if (code != kOk) table->clear();
    *count = static_cast<std::int32_t>(table->records.size());
    return code;
}

}  // namespace

CJOVDeviceStatus::CJOVDeviceStatus() = default;

std::int32_t CJOVDeviceStatus::init(P::EProtocol protocol, const char* address, IJOVPluginUSM* usm,
                                    std::uint32_t timeout, std::uint32_t retries, std::uint32_t max_message) {
    // The address must fit address_ with its terminator.
    if (address == nullptr || std::strlen(address) >= sizeof address_) return kErrBadArgument;
    // The protocol is checked before any member changes, so a refused init leaves the object as it
    // was.
    if (const std::int32_t code = snmp_port_of(protocol, &device_.port); code != kOk) return code;
    copy_field(address_, address);
    // device_ points at the object's own copy of the address, not at the caller's string.
    device_.address = address_;
    device_.protocol = protocol;
    device_.timeout = timeout;
    device_.retries = retries;
    device_.max_message = max_message;
    read_credentials(usm, &device_);
    // Every request copies this pointer, so a GetBulk refusal found by one walk holds for the
    // later walks too.
    device_.table_reading = &table_reading_;
    return kOk;
}

void CJOVDeviceStatus::set_read_community(const char* community) {
    copy_field(read_community_, community);
    // The flag tells an empty community that was set from one never set. endpoint passes null only
    // for the latter, leaving GetData's default.
    read_community_set_ = true;
}

void CJOVDeviceStatus::set_write_community(const char* community) { copy_field(write_community_, community); }

std::int32_t CJOVDeviceStatus::set_table_reading(std::int32_t max_repetitions) {
    constexpr std::int32_t kSnmpV3 = 2;  // the plug-in's version code
    // Negative values are refused, so -1 ("as bound") cannot be restored through this call.
    if (max_repetitions < 0 || device_.version == kSnmpV3) return kErrBadArgument;
    table_reading_.max_repetitions = max_repetitions;
    return kOk;
}

std::int32_t CJOVDeviceStatus::set_bulk_bindings(std::int32_t max_bindings) {
    // The accepted range is 1 to kMaxBulkBindings.
    if (max_bindings < 1 || max_bindings > IPmcGetData::kMaxBulkBindings) return kErrBadArgument;
    table_reading_.max_bindings = max_bindings;
    return kOk;
}

DeviceEndpoint CJOVDeviceStatus::endpoint(bool write) const {
    // A copy is returned, so the community and expiry choices below never alter device_.
    DeviceEndpoint device = device_;
    // A reading at once stands for the printer within the poll that made
    // it; later requests ask the printer.
    if (device.recorded != nullptr && std::chrono::steady_clock::now() - reading_time_ > kReadingLifetime) {
        // The expired reading is dropped only from the copy; device_.recorded keeps it.
        device.recorded = nullptr;
    }
    // Writes always use the write community, even an empty one.
    device.community = write ? write_community_ : read_community_set_ ? read_community_ : nullptr;
    return device;
}

std::int32_t CJOVDeviceStatus::storage_count(std::int32_t* count) {
    return collect<JOVStorageInfo>(endpoint(false), kStorageColumns, &storage_, count,
                                   [](RowReader& row, JOVStorageInfo* r, bool*) {
                                       // Storage column order: type (an OID mapped by
                                       // storage_type_code), allocationUnits, size, description.
                                       std::int32_t code = next_code(row, storage_type_code, &r->type);
                                       if (code == kOk) code = next_integers(row, {&r->allocationUnits, &r->size});
                                       return code == kOk ? next_text(row, r->description) : code;
                                   });
}

std::int32_t CJOVDeviceStatus::device_count(std::int32_t* count) {
    return collect<JOVDeviceInfo>(endpoint(false), kDeviceColumns, &devices_, count,
                                  [](RowReader& row, JOVDeviceInfo* r, bool*) {
                                      std::int32_t code = next_code(row, device_type_code, &r->type);
                                      if (code == kOk) code = next_integers(row, {&r->status});
                                      return code == kOk ? next_text(row, r->description) : code;
                                  });
}

std::int32_t CJOVDeviceStatus::input_tray_count(std::int32_t* count) {
    return collect<JOVInputTrayInfo>(
        endpoint(false), kInputColumns, &input_trays_, count, [](RowReader& row, JOVInputTrayInfo* r, bool*) {
            std::int32_t code = next_integers(
                row, {&r->type, &r->dimUnit, &r->mediaDimFeedDirDeclared, &r->mediaDimXFeedDirDeclared,
                      &r->mediaDimFeedDirChosen, &r->mediaDimXFeedDirChosen, &r->capacityUnit, &r->maxCapacity,
                      &r->currentLevel, &r->status});
            if (code == kOk) code = next_text(row, r->mediaName);
            if (code == kOk) code = next_text(row, r->name);
            if (code == kOk) code = next_text(row, r->description);
            if (code == kOk) code = next_text(row, r->mediaType);
            return code == kOk ? next_text(row, r->mediaColor) : code;
        });
}

std::int32_t CJOVDeviceStatus::output_tray_count(std::int32_t* count) {
    return collect<JOVOutputTrayInfo>(endpoint(false), kOutputColumns, &output_trays_, count,
                                      [](RowReader& row, JOVOutputTrayInfo* r, bool*) {
                                          std::int32_t code = next_integers(row, {&r->type, &r->status});
                                          if (code == kOk) code = next_text(row, r->name);
                                          return code == kOk ? next_text(row, r->description) : code;
                                      });
}

std::int32_t CJOVDeviceStatus::toner_count(std::int32_t* count) {
    return collect<JOVTonerInfo>(endpoint(false), kSupplyColumns, &toners_, count,
                                 [](RowReader& row, JOVTonerInfo* r, bool* keep) {
                                     std::int32_t type = 0;
                                     std::int32_t code =
                                         next_integers(row, {&type, &r->supplyUnit, &r->maxCapacity, &r->level});
                                     if (code == kOk) code = next_text(row, r->description);
                                     *keep = type == kToner;
                                     return code;
                                 });
}

std::int32_t CJOVDeviceStatus::alert_count(std::int32_t* count) {
    return collect<JOVAlertInfo>(endpoint(false), kAlertColumns, &alerts_, count,
                                 [](RowReader& row, JOVAlertInfo* r, bool*) {
                                     const std::int32_t code = next_integers(
                                         row, {&r->severityLevel, &r->group, &r->groupIndex, &r->location, &r->code});
                                     return code == kOk ? next_text(row, r->description) : code;
                                 });
}

std::int32_t CJOVDeviceStatus::supply_count(std::int32_t* count) {
    // The three containers are cleared and filled together, so index i names the same supply in
    // each.
    supplies_.clear();
    supply_details_.clear();
    supply_devices_.clear();
    std::int32_t code = walk_table(endpoint(false), kEverySupplyColumns, [&](RowReader& row) {
        JOVSupplyInfo supply{};
        JOVSupplyDetailInfo detail{};
        std::int32_t row_code = next_integers(
            row, {&supply.type, &supply.supplyClass, &supply.supplyUnit, &supply.maxCapacity, &supply.level});
        if (row_code == kOk) row_code = next_text(row, supply.description);
        Released<IPmsOid> oid;
        Released<IPmsValue> colorant;
        // The seventh binding is taken raw, because its OID carries the index that the device and
        // supply numbers come from.
        if (row_code == kOk) row_code = row.next_binding(&oid.object, &colorant.object);
        if (row_code != kOk) return row_code;
        std::string index;
        // Index 6 is the column of that binding: five integers and the description come before it.
        const char* after = index_after(oid.object, kEverySupplyColumns[6], &index);
        std::int32_t device = -1;
        if (after == nullptr || !first_arc(after, &device)) device = -1;
        // Example: index "1.3" gives device 1 and supplyIndex 3. An OID outside the column gives
        // -1 for both.
        detail.supplyIndex = after != nullptr ? last_arc(after) : -1;
        // An absent colorant column reads as -1.
        detail.colorantIndex = number_of(colorant.object);
        supplies_.records.push_back(supply);
        supplies_.texts.push_back(row.whole_texts_in(&supply, sizeof supply));
        supply_details_.push_back(detail);
        supply_devices_.push_back(device);
        return kOk;
    });
    // A failure in read_colorants also discards the supplies just read.
    if (code == kOk) code = read_colorants();
    if (code != kOk) {
        supplies_.clear();
        supply_details_.clear();
        supply_devices_.clear();
    }
    *count = static_cast<std::int32_t>(supplies_.records.size());
    return code;
}

std::int32_t CJOVDeviceStatus::storage(std::int32_t index, JOVStorageInfo* record) const {
    // Each accessor hands copy_out the table that the matching count call last filled.
    return copy_out(storage_, index, record);
}
std::int32_t CJOVDeviceStatus::device(std::int32_t index, JOVDeviceInfo* record) const {
    return copy_out(devices_, index, record);
}
std::int32_t CJOVDeviceStatus::input_tray(std::int32_t index, JOVInputTrayInfo* record) const {
    return copy_out(input_trays_, index, record);
}
std::int32_t CJOVDeviceStatus::output_tray(std::int32_t index, JOVOutputTrayInfo* record) const {
    return copy_out(output_trays_, index, record);
}
std::int32_t CJOVDeviceStatus::toner(std::int32_t index, JOVTonerInfo* record) const {
    return copy_out(toners_, index, record);
}
std::int32_t CJOVDeviceStatus::alert(std::int32_t index, JOVAlertInfo* record) const {
    return copy_out(alerts_, index, record);
}
std::int32_t CJOVDeviceStatus::supply(std::int32_t index, JOVSupplyInfo* record) const {
    return copy_out(supplies_, index, record);
}
std::int32_t CJOVDeviceStatus::job(std::int32_t index, JOVJobInfo* record) const {
    return copy_out(jobs_, index, record);
}

std::int32_t CJOVDeviceStatus::record_text(std::int32_t table, std::int32_t index, std::int32_t field_offset,
                                           const std::string** octets) const {
    // The offset is checked before the table is chosen.
    if (!is_printer_text_field(table, field_offset)) return kErrBadArgument;
    switch (table) {
        case JOV_TABLE_STORAGE: return text_of(storage_, index, field_offset, octets);
        case JOV_TABLE_DEVICE: return text_of(devices_, index, field_offset, octets);
        case JOV_TABLE_INPUT_TRAY: return text_of(input_trays_, index, field_offset, octets);
        case JOV_TABLE_OUTPUT_TRAY: return text_of(output_trays_, index, field_offset, octets);
        case JOV_TABLE_TONER: return text_of(toners_, index, field_offset, octets);
        case JOV_TABLE_ALERT: return text_of(alerts_, index, field_offset, octets);
        case JOV_TABLE_JOB: return text_of(jobs_, index, field_offset, octets);
        case JOV_TABLE_SUPPLY: return text_of(supplies_, index, field_offset, octets);
        case JOV_TABLE_IDENTITY: return text_of(identity_, index, field_offset, octets);
        // Any other table that passed the check reads the alert details.
        default: return text_of(alert_details_, index, field_offset, octets);
    }
}

std::int32_t CJOVDeviceStatus::printer_info(JOVPrinterInfo* record) {
    // Both are reset first, so a failed walk leaves no earlier status behind.
    printer_status_ = 0;
    printer_errors_ = 0;
    // Every row overwrites the two members, so the last row's values are the ones kept.
    const std::int32_t code = walk_table(endpoint(false), kPrinterColumns, [this](RowReader& row) {
        std::int32_t status = 0;
        if (const std::int32_t row_code = row.next_integer(&status); row_code != kOk) return row_code;
        // The error bits are raw octets: zero octets count like any other.
        Released<IPmsOid> oid;
        Released<IPmsValue> value;
        if (const std::int32_t row_code = row.next_binding(&oid.object, &value.object); row_code != kOk) {
            return row_code;
        }
        std::uint32_t length = 0;
        // An absent column gives a null value, and the error bits then read as zero.
        const std::uint8_t* bytes = value.object != nullptr ? value.object->get_bytes(&length, nullptr) : nullptr;
        unsigned char errors[4] = {0, 0, 0, 0};
        // At most 4 octets are copied, and shorter values are padded with zeros: the octets 80 00
        // give 80 00 00 00.
        if (bytes != nullptr) std::memcpy(errors, bytes, length < 4 ? length : 4);
        printer_status_ = status;
        // The octets are copied in their wire order rather than built into a number.
        std::memcpy(&printer_errors_, errors, sizeof errors);
        return kOk;
    });
    if (code != kOk) {
        printer_status_ = 0;
        printer_errors_ = 0;
        return code;
    }
    // A null record only refreshes the stored status and error bits.
    if (record != nullptr) {
        record->status = printer_status_;
        std::memcpy(record->errorState, &printer_errors_, sizeof record->errorState);
    }
    return kOk;
}

}  // namespace tolv::plugin
