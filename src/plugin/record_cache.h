// The records a count read keeps for the host to copy out one by one.
#pragma once

#include <cstdint>
#include <vector>

#include "tolvcomm/result_codes.h"

namespace tolv::plugin {

// -11 for an index outside the records of the last count.
template <class Record>
std::int32_t copy_out(const std::vector<Record>& records, std::int32_t index, Record* record) {
    if (index < 0 || static_cast<std::size_t>(index) >= records.size()) return kErrIndexRange;
    *record = records[static_cast<std::size_t>(index)];
    return kOk;
}

}  // namespace tolv::plugin
