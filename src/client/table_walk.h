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
//
// Read with GetBulk (SNMPv2c), one request carries every column still
// walking (non-repeaters 0) and its answer gives each column up to
// max-repetitions successive answers, queued for the rows to come. An
// answer cut short (fewer bindings than asked, as agents fit their message
// size) only queues less: the next request asks on from each column's last
// answer, and asks for as many rows as the agent fitted. tooBig halves the
// rows asked, and so does an error-status (the rows may have run past a
// table's end into an object the agent fails to read); once the column the
// error-index names has ended, the others are asked for as many rows as
// before. An answer is taken in whole rows (a row cut off is asked again,
// so that a row's columns come from one answer). An agent that refuses
// GetBulk (an error-status for a single row, a time-out, tooBig for a
// single row, an answer that cannot be one) makes the walk go on with
// GetNext from where each column got to, and the walk says so. An answer
// that breaks GetBulk's rules (a column whose OIDs go backwards or repeat,
// noSuchInstance or noSuchObject, endOfMibView where the answer shows
// objects past it) is not taken either: the walk goes on with GetNext,
// which reads what the column holds, and the agent is still read with
// GetBulk for its other tables.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "tolvcomm/get_data.h"
#include "tolvcomm/pdu.h"

namespace tolv {

class TableWalk {
public:
    // Sends `request` as a PDU of `type` (GetNext or GetBulk, whose
    // non-repeaters and max-repetitions stand in the error-status and
    // error-index); its answer replaces its bindings.
    using Exchange = std::function<std::int32_t(IPmsPdu* request, std::int32_t type)>;

    // The columns are the OIDs of `request`'s bindings, in order.
    // max_repetitions 0 reads with GetNext, else with GetBulk asking at
    // most that many rows at once.
    // A GetBulkRequest asks for at most `bulk_bindings` bindings (its
    // columns times its rows), and at least one row.
    TableWalk(IPmsPdu* request, Exchange exchange, bool every_column, std::int32_t max_repetitions = 0,
              std::int32_t bulk_bindings = IPmcGetData::kDefaultBulkBindings)
        : request_(request),
          exchange_(std::move(exchange)),
          every_column_(every_column),
          repetitions_(max_repetitions > 0 ? max_repetitions : 0),
          bulk_bindings_(std::max<std::int32_t>(1, bulk_bindings)) {}

    // Hands each row to `visitor`; see IPmcGetData::get_table.
    std::int32_t run(IPmcRowVisitor* visitor, std::uint32_t max_rows);

    // The walk read with GetBulk at first and went on with GetNext.
    bool fell_back() const { return fell_back_; }

private:
    struct ValueReleaser {
        void operator()(IPmsValue* value) const { value->release(); }
    };
    using HeldValue = std::unique_ptr<IPmsValue, ValueReleaser>;

    struct Answered {
        std::string index;
        HeldValue value;
    };
    struct Column {
        std::string oid;
        std::size_t table = 0;  // position of its table among the walk's tables
        bool ended = false;     // the agent has no further row of the column
        std::string last;       // index of the column's last answer ("" before the first): asked on from there
        std::list<Answered> held;    // answers not yet put into a row, in order (at most one with GetNext)
        bool holds() const { return !held.empty(); }
        const std::string& head() const { return held.front().index; }
    };
    struct Table {
        std::string entry;
        bool ended = false;
        bool paired = false;  // its first row decided how it joins the first table
        bool by_index = false;  // joined by index (else in order)
        std::string row;        // index of the row being made
    };

    std::int32_t read_columns();
    // When a column that is not ended holds no answer, asks it and every
    // other such column holding fewer answers than a request gives, each
    // from its own last answer; 0 without an exchange when none needs it.
    std::int32_t ask();
    // Takes the answer: each asked column holds its next values or has
    // ended. *complete is false when the answer gave no row: the agent
    // refused the request (a column past the end of an SNMPv1 view: that
    // column has ended, the others are asked again), or refused GetBulk
    // (asked again with fewer rows, or with GetNext).
    std::int32_t take_answer(std::int32_t exchanged, bool* complete);
    std::int32_t take_bulk_answer(std::int32_t exchanged, bool* complete);
    // Queues one answered binding for column `at`, or ends the column.
    void take_binding(std::size_t at);
    // Goes on with GetNext; `refused`: because the agent refused GetBulk
    // (fell_back() says so), else for an answer that broke the rules.
    void fall_back(bool refused);
    // The first `count` bindings of the GetBulk answer break its rules: a
    // column whose OIDs go backwards or repeat, an exception other than
    // endOfMibView, or endOfMibView where the answer holds an object past
    // the OID it answers.
    bool breaks_rules(std::size_t count) const;
    bool bulk() const { return repetitions_ != 0; }
    // The column is still asked: it has not ended, nor has its table.
    bool walking(const Column& column) const;
    // Every column still asked holds an answer: a row can be made (an
    // answer cut short may have left some without).
    bool every_column_answered() const;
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
    std::int32_t repetitions_;        // rows a GetBulkRequest asks for; 0: GetNext
    std::int32_t bulk_bindings_;      // bindings a GetBulkRequest asks for at most
    std::int32_t asked_rows_ = 0;     // max-repetitions of the last GetBulkRequest
    static constexpr std::size_t kNoColumn = static_cast<std::size_t>(-1);
    std::int32_t rows_before_error_ = 0;  // rows asked before an error-status halved them; 0: none did
    std::size_t failed_column_ = kNoColumn;  // the column the error-index named
    bool fell_back_ = false;
};

}  // namespace tolv
