// The texts of a record whole. A record's text field is a C string: it ends
// at the first zero octet and is cut to its width, so a text in UTF-16
// (whose characters hold zero octets) or one longer than its field reaches
// a host whole only from here (JOVGetRecordText).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tolv::plugin {

// The printer's texts of one record, each by the offset of its field.
class WholeTexts {
public:
    // Replaces a text the field had.
    void add(std::size_t field_offset, std::string octets);
    // Adds (or replaces) each text of `other`.
    void merge(const WholeTexts& other);
    // Null for a field the printer gave no text for.
    const std::string* find(std::size_t field_offset) const;

private:
    std::vector<std::pair<std::size_t, std::string>> texts_;
};

// Whether `field_offset` is the offset of a text field of the printer in
// the records of `table` (a JOV_TABLE_... number of jov.h).
bool is_printer_text_field(std::int32_t table, std::int32_t field_offset);

}  // namespace tolv::plugin
