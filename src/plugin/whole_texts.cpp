#include "plugin/whole_texts.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>

#include "tolvprobe/jov.h"

namespace tolv::plugin {

const std::string* WholeTexts::find(std::size_t field_offset) const {
    for (const auto& [offset, octets] : texts_) {
        if (offset == field_offset) return &octets;
    }
    return nullptr;
}

bool is_printer_text_field(std::int32_t table, std::int32_t field_offset) {
    const auto among = [field_offset](std::initializer_list<std::size_t> offsets) {
        return std::find(offsets.begin(), offsets.end(), static_cast<std::size_t>(field_offset)) != offsets.end();
    };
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
        default: return false;
    }
}

}  // namespace tolv::plugin
