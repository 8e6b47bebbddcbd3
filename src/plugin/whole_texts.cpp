/*
 * Keeps the printer's texts of one record as octet strings, each under the byte offset of its
 * field in the record struct, and says which offsets of each table's record are text fields. add
 * keeps one entry per offset, so merge lets the other set's texts replace earlier ones. The
 * pointer that find returns points into the list and may not stay valid once a later add or merge
 * changes it.
 */
#include "plugin/whole_texts.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>

#include "tolvprobe/jov.h"

namespace tolv::plugin {

// A linear scan over the pairs. An offset already present gets its text replaced in place, so each
// offset appears at most once; a new offset goes at the end.
void WholeTexts::add(std::size_t field_offset, std::string octets) {
    for (auto& [offset, text] : texts_) {
        if (offset == field_offset) {
            text = std::move(octets);
            return;
        }
    }
    texts_.emplace_back(field_offset, std::move(octets));
}

void WholeTexts::merge(const WholeTexts& other) {
    // Goes through add, so a text of other replaces this set's text at the same offset. Offsets
    // found only here keep their texts.
    for (const auto& [offset, text] : other.texts_) add(offset, text);
}

const std::string* WholeTexts::find(std::size_t field_offset) const {
    for (const auto& [offset, octets] : texts_) {
        if (offset == field_offset) return &octets;
    }
    return nullptr;
}

bool is_printer_text_field(std::int32_t table, std::int32_t field_offset) {
    // Compares the offset, cast to size_t, with the offsetof values of the table's record struct.
    const auto among = [field_offset](std::initializer_list<std::size_t> offsets) {
        return std::find(offsets.begin(), offsets.end(), static_cast<std::size_t>(field_offset)) != offsets.end();
    };
    // Checked first, so a negative offset never reaches that cast, where it would wrap to a huge
    // value.
    if (field_offset < 0) return false;
    switch (table) {
        case JOV_TABLE_STORAGE: return among({offsetof(JOVStorageInfo, description)});
        case JOV_TABLE_DEVICE: return among({offsetof(JOVDeviceInfo, description)});
        case JOV_TABLE_INPUT_TRAY:
            return among({offsetof(JOVInputTrayInfo, mediaName), offsetof(JOVInputTrayInfo, name),
                          offsetof(JOVInputTrayInfo, description), offsetof(JOVInputTrayInfo, mediaType),
                          offsetof(JOVInputTrayInfo, mediaColor)});
        case JOV_TABLE_OUTPUT_TRAY:
            return among({offsetof(JOVOutputTrayInfo, name), offsetof(JOVOutputTrayInfo, description)});
        case JOV_TABLE_TONER: return among({offsetof(JOVTonerInfo, description)});
        case JOV_TABLE_ALERT: return among({offsetof(JOVAlertInfo, description)});
        case JOV_TABLE_JOB:
            return among({offsetof(JOVJobInfo, text1), offsetof(JOVJobInfo, text2), offsetof(JOVJobInfo, text3),
                          offsetof(JOVJobInfo, name)});
        case JOV_TABLE_SUPPLY: return among({offsetof(JOVSupplyInfo, description)});
        case JOV_TABLE_IDENTITY:
            return among({offsetof(JOVIdentityInfo, name), offsetof(JOVIdentityInfo, description),
                          offsetof(JOVIdentityInfo, location), offsetof(JOVIdentityInfo, contact),
                          offsetof(JOVIdentityInfo, model), offsetof(JOVIdentityInfo, serialNumber),
                          offsetof(JOVIdentityInfo, firmware)});
        case JOV_TABLE_ALERT_DETAIL: return among({offsetof(JOVAlertDetailInfo, description)});
        // A table number not listed has no text fields.
        default: return false;
    }
}

}  // namespace tolv::plugin
