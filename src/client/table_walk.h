// A walk of the columns of one or more tables, merged into rows.
//
// Every column walks on from its own last answer, as a plain GetNext walk
// does, and the answers are merged into rows:
// - Columns of one table (the same entry OID) are aligned by index: a
//   column that lacks a row, or is missing altogether, cannot shift the
//   others. The first table's rows are those of its first column, or
//   (every_column) every index any of its columns has; another table's
//   rows are every index any of its columns has.
// - Another table whose first row's index has as many arcs as the first
//   table's row is indexed alike and joins it by index: a row it lacks (the
//   first one too) is absent and a row the first table lacks is passed
//   over, so it can never lend one job another job's identifier. A table
//   whose index has another number of arcs is indexed otherwise and is
//   paired row by row, in the order each table's rows come: a job table
//   indexed by device and number joins the identifier table indexed by the
//   identifier's octets.
// An answer that runs ahead of the row being made waits for its own row; a
// column that is behind the first column's row (a row the first column
// skipped) is asked on until it reaches it, so no value is lost.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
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
    struct ValueReleaser {
        void operator()(IPmsValue* value) const { value->release(); }
    };
    using HeldValue = std::unique_ptr<IPmsValue, ValueReleaser>;

    struct Column {
        std::string oid;
        std::size_t table = 0;  // position of its table among the walk's tables
        bool ended = false;     // the agent has no further row of the column
        std::string head;       // index of the column's last answer ("" before the first)
        HeldValue held;         // the answer at `head`, not yet put into a row
    };
    struct Table {
        std::string entry;
        bool ended = false;
        bool paired = false;  // its first row decided how it joins the first table
        bool by_index = false;  // joined by index (else in order)
        std::string row;        // index of the row being made
    };

    std::int32_t read_columns();
    // Asks every column that is not ended and holds no answer, from its own
    // head; 0 without an exchange when there is none to ask.
    std::int32_t ask();
    // Takes the answer: each asked column holds its next value or has ended.
    // *complete is false when the agent refused the request (a column past
    // the end of its view): that column has ended, the others are asked again.
    std::int32_t take_answer(bool* complete);
    // Chooses each table's next row; false when some column of the first
    // table must be asked on first (it is behind the row).
    bool choose_rows();
    std::int32_t make_row(IPmsPdu* row);
    bool names_rows(std::size_t column) const;
    // Every column naming the first table's rows has ended and holds no
    // answer: the first table has no further row.
    bool first_table_done() const;
    // Columns aligned on the first table's rows: its own and those of the
    // tables joined by index.
    bool on_first_rows(const Column& column) const;

    IPmsPdu* request_;
    Exchange exchange_;
    bool every_column_;
    std::vector<Column> columns_;
    std::vector<Table> tables_;
    std::vector<std::size_t> asked_;  // the column of each binding asked
};

}  // namespace tolv
