// A table read column by column in step: every GetNextRequest asks each
// column at the row answered last, so a column that lacks a row, or is
// missing altogether, cannot shift the others. The rows are those of the
// first column, or (every_column) every index that any column has.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tolvcomm/get_data.h"
#include "tolvcomm/pdu.h"

namespace tolv {

class TableWalk {
public:
    // Sends `request` as a GetNextRequest; its answer replaces its bindings.
    using Exchange = std::function<std::int32_t(IPmsPdu* request)>;

    // The columns are the OIDs of `request`'s bindings, in order.
    TableWalk(IPmsPdu* request, Exchange exchange, bool every_column)
        : request_(request), exchange_(std::move(exchange)), every_column_(every_column) {}

    // Hands each row to `visitor`; see IPmcGetData::get_table.
    std::int32_t run(IPmcRowVisitor* visitor, std::uint32_t max_rows);

private:
    enum class Step { kRow, kEnd, kAgain };

    std::int32_t read_columns();
    bool asked_all_ended() const;
    std::int32_t ask();
    // Reads the answer into `row`; kAgain when a column ended and the row
    // must be asked again without it.
    std::int32_t read_answer(IPmsPdu* row, Step* step);
    // Adds the column's binding at the row to `row`, taking `answered` (null:
    // the column has no value at this row).
    std::int32_t add_to_row(IPmsPdu* row, std::size_t column, IPmsValue* answered) const;

    IPmsPdu* request_;
    Exchange exchange_;
    bool every_column_;
    std::vector<std::string> columns_;
    std::vector<bool> ended_;        // the agent has no further row of the column
    std::vector<std::size_t> asked_; // the column of each binding asked
    std::string index_;              // the row last answered by the first column
};

}  // namespace tolv
