// CJOVDeviceStatus: what people who look after printers ask for, read
// through the standard MIBs: the printer's identity, its page counters,
// the colour of each supply and every column of its alerts.
#include <cstring>
#include <string>
#include <utility>

#include "plugin/device_status.h"
#include "plugin/status_columns.h"
#include "plugin/field_text.h"
#include "plugin/record_cache.h"
#include "plugin/released.h"
#include "tolvcomm/result_codes.h"

namespace tolv::plugin {

namespace {
// The device type whose row in the device table supplies the identity's model.
constexpr const char* kPrinterDevice = "1.3.6.1.2.1.25.3.1.5";

// The array's own size is passed, so a value cannot overrun the field.
template <std::size_t N>
std::int32_t next_text(RowReader& row, char (&field)[N]) {
    return row.next_text(field, N);
}

// The row's index under `column` as text (empty when the binding lies
// elsewhere), and the binding's value, taken from the row.
std::int32_t next_indexed(RowReader& row, const char* column, std::string* index, Released<IPmsValue>* value) {
    // Released holds the binding's name so that it is released when this function returns.
    Released<IPmsOid> oid;
    if (const std::int32_t code = row.next_binding(&oid.object, &value->object); code != kOk) return code;
    std::string text;
    // index_after yields the arcs after the column; a binding outside that column gives null,
    // which becomes an empty index.
    const char* after = index_after(oid.object, column, &text);
    index->assign(after != nullptr ? after : "");
    return kOk;
}

// Ends a walk once it has what it looks for.
constexpr std::int32_t kFound = kErrEmpty;

// An object a printer may lack, or refuse: what it cannot give leaves its
// field empty; only silence (or want of memory) is a failure of the whole.
std::int32_t optional_read(std::int32_t code) {
    // A timeout or a lack of memory fails the whole identity read. Any other error, such as a
    // refused object, becomes kOk and leaves its field empty.
    return code == kErrTimeout || code == kErrNoMemory ? code : kOk;
}
}  // namespace

// Fills the identity in up to four walks: the system group, the device table for the printer's
// model, the serial number, and the firmware. The record and identity_ are written only when no
// step reports a hard failure.
std::int32_t CJOVDeviceStatus::identity(JOVIdentityInfo* record) {
    // Clearing first means a failed read leaves no identity from an earlier call.
    identity_.clear();
    JOVIdentityInfo identity{};
    WholeTexts texts;  // the fields' texts whole, from the rows that gave them
    // One row at index 0, whichever of its objects the printer has.
    DeviceEndpoint device = endpoint(false);
    device.rows_of_every_column = true;
    bool answered = false;
    // The callback reads the fields in column order and stops at the first failed read. The fields
    // read before that point keep their values.
    std::int32_t code = walk_table(device, kSystemColumns, [&](RowReader& row) {
        std::int32_t row_code = next_text(row, identity.description);
        if (row_code == kOk) row_code = next_text(row, identity.objectID);
        Released<IPmsOid> oid;
        Released<IPmsValue> ticks;
        if (row_code == kOk) row_code = row.next_binding(&oid.object, &ticks.object);
        // The up time is taken only from a TimeTicks value; any other type, or a missing one,
        // leaves it 0.
        if (ticks.object != nullptr && ticks.object->get_type() == pms_tag::kTimeTicks) {
            identity.upTime = ticks.object->get_uint32(nullptr);
        }
        if (row_code == kOk) row_code = next_text(row, identity.contact);
        if (row_code == kOk) row_code = next_text(row, identity.name);
        if (row_code == kOk) row_code = next_text(row, identity.location);
        // Whole texts are merged even from a row that failed partway, covering the fields it did
        // fill.
        texts.merge(row.whole_texts_in(&identity, sizeof identity));
        answered = true;
        return row_code == kOk ? kFound : row_code;  // the first row is the group
    });
    // kFound counts as success only once a row has actually been seen.
    if (code == kFound && answered) code = kOk;
    if (code != kOk) return code;

    // Each row of the device table gives its type and then its description. The first row whose
    // type is kPrinterDevice and whose description is non-empty supplies the model.
    code = walk_table(device, kIdentityDeviceColumns, [&](RowReader& row) {
        char type[128];
        std::int32_t row_code = next_text(row, type);
        if (row_code == kOk) row_code = next_text(row, identity.model);
        if (row_code != kOk) return row_code;
        // last_text is the text of the read just made, here the model.
        if (std::strcmp(type, kPrinterDevice) == 0 && !row.last_text().empty()) {
            texts.merge(row.whole_texts_in(&identity, sizeof identity));
            return kFound;
        }
        // A row that is not the printer has its description cleared, so the text from a
        // non-printer row is never kept.
        identity.model[0] = '\0';
        return kOk;
    });
    // A walk that ends without a printer row leaves the model empty, and the walk's own code
    // continues on to optional_read.
    if (code == kFound) code = kOk;
    // The first non-empty value of a one-column table.
    const auto first_text = [&](const char* const (&columns)[1], char* field, std::size_t width) {
        // Stops at the first row with a non-empty value. If no such row exists, the walk's own
        // code is returned.
        const std::int32_t read = walk_table(device, columns, [&](RowReader& row) {
            const std::int32_t row_code = row.next_text(field, width);
            if (row_code != kOk || row.last_text().empty()) return row_code;
            texts.merge(row.whole_texts_in(&identity, sizeof identity));
            return kFound;
        });
        return read == kFound ? kOk : read;
    };
    // The steps are chained: only a timeout or a lack of memory from the device-table, serial or
    // firmware reads stops the later ones and the whole identity.
    if (code = optional_read(code); code == kOk) {
        code = optional_read(first_text(kSerialColumns, identity.serialNumber, sizeof identity.serialNumber));
    }
    if (code == kOk) code = optional_read(first_text(kFirmwareColumns, identity.firmware, sizeof identity.firmware));
    if (code != kOk) return code;
    *record = identity;
    // The records and texts lists are pushed in pairs, so entry i of one belongs to entry i of the
    // other.
    identity_.records.push_back(identity);
    identity_.texts.push_back(std::move(texts));
    return kOk;
}

// Builds one marker per row of the marker table. The marker's index comes from the row's name
// under the first column, its unit from that column's value, and then the next two bindings are
// read as counters.
std::int32_t CJOVDeviceStatus::marker_count(std::int32_t* count) {
    markers_.clear();
    DeviceEndpoint device = endpoint(false);
    device.rows_of_every_column = true;
    const std::int32_t code = walk_table(device, kMarkerColumns, [&](RowReader& row) {
        JOVMarkerInfo marker{};
        std::string index;
        Released<IPmsValue> unit;
        std::int32_t row_code = next_indexed(row, kMarkerColumns[0], &index, &unit);
        marker.markerIndex = last_arc(index.c_str());
        marker.counterUnit = number_of(unit.object);
        // Bit 0 of counts stands for lifeCount and bit 1 for powerOnCount. A bit is set only when
        // that value has a numeric type, so a Counter32 life count with no power-on count gives
        // counts == 1.
        std::uint32_t* counters[] = {&marker.lifeCount, &marker.powerOnCount};
        for (int bit = 0; bit < 2 && row_code == kOk; ++bit) {
            Released<IPmsOid> oid;
            Released<IPmsValue> value;
            row_code = row.next_binding(&oid.object, &value.object);
            const std::int32_t type = value.object != nullptr ? value.object->get_type() : 0;
            if (type == pms_tag::kCounter32 || type == pms_tag::kInteger || type == pms_tag::kGauge32) {
                *counters[bit] = static_cast<std::uint32_t>(number_of(value.object));
                marker.counts |= 1 << bit;
            }
        }
        // A failed read ends the walk. The clear after the walk then drops every marker, so the
        // count reports 0 rather than a partial list.
        if (row_code != kOk) return row_code;
        if (marker.markerIndex < 0) return kOk;  // an index the walk could not name
        markers_.push_back(marker);
        return kOk;
    });
    if (code != kOk) markers_.clear();
    *count = static_cast<std::int32_t>(markers_.size());
    return code;
}

// Fills the colorant text of the supply details, skipping the walk entirely when no detail has a
// colorant index above 0. supply_devices_[i] holds the device of supply_details_[i].
std::int32_t CJOVDeviceStatus::read_colorants() {
    bool any = false;
    for (const JOVSupplyDetailInfo& detail : supply_details_) any = any || detail.colorantIndex > 0;
    if (!any) return kOk;
    DeviceEndpoint device = endpoint(false);
    device.rows_of_every_column = true;
    return walk_table(device, kColorantColumns, [&](RowReader& row) {
        std::string index;
        Released<IPmsValue> value;
        if (const std::int32_t row_code = next_indexed(row, kColorantColumns[0], &index, &value); row_code != kOk) {
            return row_code;
        }
        std::int32_t colorant_device = -1;
        // The first arc of the row's index names the device and the last arc names the colorant.
        // For example, index "1.3" is copied into every detail with colorantIndex 3 on device 1. A
        // row whose first arc cannot be read is skipped.
        if (!first_arc(index.c_str(), &colorant_device)) return kOk;
        const std::int32_t colorant = last_arc(index.c_str());
        for (std::size_t i = 0; i < supply_details_.size(); ++i) {
            JOVSupplyDetailInfo& detail = supply_details_[i];
            if (detail.colorantIndex != colorant || supply_devices_[i] != colorant_device) continue;
            // A failed copy ends the walk with its code, and any details already filled keep their
            // text.
            if (const std::int32_t copy = copy_value_text(value.object, detail.colorant, sizeof detail.colorant);
                copy != kOk) {
                return copy;
            }
        }
        return kOk;
    });
}

// Builds one alert per row. The severity comes first, then six integers read in column order, then
// the description; any failed read ends the walk and clears the list.
std::int32_t CJOVDeviceStatus::alert_detail_count(std::int32_t* count) {
    alert_details_.clear();
    DeviceEndpoint device = endpoint(false);
    device.rows_of_every_column = true;
    const std::int32_t code = walk_table(device, kAlertDetailColumns, [&](RowReader& row) {
        JOVAlertDetailInfo alert{};
        std::string index;
        Released<IPmsValue> severity;
        std::int32_t row_code = next_indexed(row, kAlertDetailColumns[0], &index, &severity);
        alert.alertIndex = last_arc(index.c_str());
        alert.severityLevel = number_of(severity.object);
        std::int32_t time = 0;
        // The time is read into a local variable because the record holds it unsigned.
        for (std::int32_t* field : {&alert.trainingLevel, &alert.group, &alert.groupIndex, &alert.location,
                                    &alert.code, &time}) {
            if (row_code == kOk) row_code = row.next_integer(field);
        }
        // -1 becomes a time of 0.
        alert.time = time == -1 ? 0 : static_cast<std::uint32_t>(time);
        if (row_code == kOk) row_code = next_text(row, alert.description);
        if (row_code != kOk) return row_code;
        alert_details_.records.push_back(alert);
        // Kept in step with records, so entry i of texts belongs to alert i.
        alert_details_.texts.push_back(row.whole_texts_in(&alert, sizeof alert));
        return kOk;
    });
    if (code != kOk) alert_details_.clear();
    *count = static_cast<std::int32_t>(alert_details_.records.size());
    return code;
}

// These three accessors read the lists built by the last marker_count, supply-detail and
// alert_detail_count calls; they never refill those lists.
std::int32_t CJOVDeviceStatus::marker(std::int32_t index, JOVMarkerInfo* record) const {
    return copy_out(markers_, index, record);
}
std::int32_t CJOVDeviceStatus::supply_detail(std::int32_t index, JOVSupplyDetailInfo* record) const {
    return copy_out(supply_details_, index, record);
}
std::int32_t CJOVDeviceStatus::alert_detail(std::int32_t index, JOVAlertDetailInfo* record) const {
    return copy_out(alert_details_, index, record);
}

}  // namespace tolv::plugin
