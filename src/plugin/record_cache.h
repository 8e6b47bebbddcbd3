// The records a count read keeps for the host to copy out one by one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plugin/whole_texts.h"
#include "tolvcomm/result_codes.h"

namespace tolv::plugin {

// -11 for an index outside the records of the last count.
template <class Record>
std::int32_t copy_out(const std::vector<Record>& records, std::int32_t index, Record* record) {
    if (index < 0 || static_cast<std::size_t>(index) >= records.size()) return kErrIndexRange;
    *record = records[static_cast<std::size_t>(index)];
    return kOk;
}

// A table's records and, beside each, its texts whole.
template <class Record>
struct RecordTable {
    std::vector<Record> records;
    std::vector<WholeTexts> texts;

    void clear() {
        records.clear();
        texts.clear();
    }
};

template <class Record>
std::int32_t copy_out(const RecordTable<Record>& table, std::int32_t index, Record* record) {
    return copy_out(table.records, index, record);
}

// A record's text whole: -11 for an index outside the records; *octets is
// null for a text the printer left out.
template <class Record>
std::int32_t text_of(const RecordTable<Record>& table, std::int32_t index, std::int32_t field_offset,
                     const std::string** octets) {
    if (index < 0 || static_cast<std::size_t>(index) >= table.texts.size()) return kErrIndexRange;
    *octets = table.texts[static_cast<std::size_t>(index)].find(static_cast<std::size_t>(field_offset));
    return kOk;
}

}  // namespace tolv::plugin
