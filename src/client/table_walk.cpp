#include "client/table_walk.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "snmp/oid_text.h"
#include "snmp/pdu.h"
#include "snmp/value_factory.h"
#include "tolvcomm/result_codes.h"

namespace tolv {

namespace {
constexpr std::int32_t kNoSuchName = 2;

std::string text_of(const IPmsOid* oid) {
    std::uint32_t length = 0;
    const auto* bytes = oid != nullptr ? oid->as_value()->get_bytes(&length, nullptr) : nullptr;
    return bytes != nullptr ? std::string(reinterpret_cast<const char*>(bytes), length) : std::string();
}

bool is_exception(const IPmsValue* value) {
    const std::int32_t type = value != nullptr ? value->get_type() : 0;
    return type == pms_tag::kNoSuchObject || type == pms_tag::kNoSuchInstance || type == pms_tag::kEndOfMibView;
}

// The index after `column` and its dot, or false when `oid` lies elsewhere.
bool index_under(const std::string& oid, const std::string& column, std::string* index) {
    if (oid.size() <= column.size() + 1 || oid.compare(0, column.size(), column) != 0 || oid[column.size()] != '.') {
        return false;
    }
    index->assign(oid, column.size() + 1, std::string::npos);
    return true;
}

int compare_indexes(const std::string& a, const std::string& b) {
    return oid_text::numeric_order(a.data(), a.size(), b.data(), b.size());
}

// Tables whose indexes have as many arcs are indexed alike (a job table and
// an identifier table both by device, length and octets), those with
// another number are not (the job table by device and job number): the
// first rows need not be the same row, since either table may lack it.
bool indexed_alike(const std::string& a, const std::string& b) {
    return std::count(a.begin(), a.end(), '.') == std::count(b.begin(), b.end(), '.');
}

// The table a column belongs to: its OID without the last arc.
std::string entry_of(const std::string& column) {
    const std::size_t dot = column.rfind('.');
    return dot == std::string::npos ? std::string() : column.substr(0, dot);
}

// Releases what it holds when the scope ends, also when an exception
// (a container out of memory) ends it.
struct Releaser {
    template <class T>
    void operator()(T* object) const {
        object->release();
    }
};
using PduHolder = std::unique_ptr<IPmsPdu, Releaser>;
using OidHolder = std::unique_ptr<IPmsOid, Releaser>;
}  // namespace

std::int32_t TableWalk::read_columns() {
    const IPmsVarBindList* bindings = request_->get_bindings();
    const std::uint32_t count = bindings != nullptr ? bindings->get_count() : 0;
    if (count == 0) return kErrBadArgument;
    for (std::uint32_t i = 0; i < count; ++i) {
        Column column;
        column.oid = text_of(bindings->get(i)->get_oid());
        const std::string entry = entry_of(column.oid);
        while (column.table < tables_.size() && tables_[column.table].entry != entry) ++column.table;
        if (column.table == tables_.size()) tables_.push_back({entry, false, false, false, {}});
        columns_.push_back(std::move(column));
    }
    return kOk;
}

bool TableWalk::names_rows(std::size_t column) const {
    return column == 0 || every_column_ || columns_[column].table != 0;
}

bool TableWalk::first_table_done() const {
    for (std::size_t at = 0; at < columns_.size(); ++at) {
        const Column& column = columns_[at];
        if (column.table == 0 && names_rows(at) && (!column.ended || column.holds())) return false;
    }
    return true;
}

std::int32_t TableWalk::ask() {
    IPmsVarBindList* bindings = request_->get_bindings();
    while (bindings != nullptr && bindings->get_count() != 0) bindings->remove(bindings->get_count() - 1, nullptr);
    asked_.clear();
    if (every_column_answered()) return kOk;
    // A request gives each column up to `rows` answers: the columns that
    // would run dry before the next one come along (with GetNext, those
    // holding none).
    const std::size_t rows = bulk() ? static_cast<std::size_t>(repetitions_) : 1;
    std::int32_t code = kOk;
    for (std::size_t at = 0; at < columns_.size(); ++at) {
        const Column& column = columns_[at];
        if (!walking(column) || column.held.size() >= rows) continue;
        const std::string text = column.last.empty() ? column.oid : column.oid + "." + column.last;
        IPmsOid* oid = pms_create_oid_from_text(text.c_str(), &code);
        if (oid == nullptr) return code;
        if (code = request_->add(oid, nullptr); code != kOk) {
            oid->release();
            return code;
        }
        asked_.push_back(at);
    }
    if (!bulk()) return exchange_(request_, pms_pdu_type::kGetNextRequest);
    // Fewer rows when many columns are asked: an answer stays within what
    // agents send.
    const auto most = std::max<std::int32_t>(1, bulk_bindings_ / static_cast<std::int32_t>(asked_.size()));
    asked_rows_ = std::min(repetitions_, most);
    request_->set_error_status(0);             // non-repeaters
    request_->set_error_index(asked_rows_);  // max-repetitions
    return exchange_(request_, pms_pdu_type::kGetBulkRequest);
}

void TableWalk::fall_back(bool refused) {
    repetitions_ = 0;
    fell_back_ = fell_back_ || refused;
    request_->set_error_status(0);
    request_->set_error_index(0);
}

void TableWalk::take_binding(std::size_t at) {
    Column& column = columns_[at];
    IPmsOid* answered_oid = nullptr;
    IPmsValue* answered_value = nullptr;
    request_->pop_front(&answered_oid, &answered_value);
    const OidHolder oid(answered_oid);
    HeldValue value(answered_value);
    if (column.ended) return;  // a GetBulk answer's rows past the column's end
    // A column walks on only forwards and only inside itself: anything
    // else (the next column, the end of the view, an answer that does not
    // move) ends it.
    std::string index;
    if (!value || is_exception(value.get()) || !index_under(text_of(oid.get()), column.oid, &index) ||
        (!column.last.empty() && compare_indexes(index, column.last) <= 0)) {
        column.ended = true;
        return;
    }
    column.last = index;
    column.held.push_back({std::move(index), std::move(value)});
}

bool TableWalk::breaks_rules(std::size_t count) const {
    const IPmsVarBindList* bindings = request_->get_bindings();
    const std::size_t columns = asked_.size();
    const auto order = [](const std::string& a, const std::string& b) {
        return oid_text::numeric_order(a.data(), a.size(), b.data(), b.size());
    };
    std::vector<std::string> last;  // where each column was asked from, then its last answer
    for (const std::size_t at : asked_) {
        const Column& column = columns_[at];
        last.push_back(column.last.empty() ? column.oid : column.oid + "." + column.last);
    }
    std::vector<bool> left(columns, false);
    std::vector<const std::string*> view_ended(columns, nullptr);  // endOfMibView after this OID
    std::string furthest;  // the greatest OID the answer gives a value of
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t column = k % columns;
        const IPmsVarBind* binding = bindings->get(static_cast<std::uint32_t>(k));
        const IPmsValue* value = binding->get_value();
        std::string oid = text_of(binding->get_oid());
        const bool end_of_view = value != nullptr && value->get_type() == pms_tag::kEndOfMibView;
        if (value != nullptr && !is_exception(value) && (furthest.empty() || order(oid, furthest) > 0)) {
            furthest = oid;
        }
        if (left[column]) continue;
        if (end_of_view) {
            left[column] = true;
            view_ended[column] = &last[column];
            continue;
        }
        // Backwards, repeated, or an exception no GetNext answers with.
        if (value == nullptr || is_exception(value) || order(oid, last[column]) <= 0) return true;
        std::string index;
        left[column] = !index_under(oid, columns_[asked_[column]].oid, &index);
        last[column] = std::move(oid);
    }
    // endOfMibView where the answer holds an object past the OID it
    // answers: the agent's view did not end there.
    return std::any_of(view_ended.begin(), view_ended.end(), [&](const std::string* after) {
        return after != nullptr && !furthest.empty() && order(furthest, *after) > 0;
    });
}

std::int32_t TableWalk::take_bulk_answer(std::int32_t exchanged, bool* complete) {
    *complete = false;
    const std::int32_t asked_rows = asked_rows_;
    if (exchanged == kErrNoMemory) return exchanged;
    // An agent that cannot fit one row of each column says tooBig: fewer
    // rows, down to one, before GetNext.
    if (exchanged == kErrTooBig && repetitions_ > 1) {
        repetitions_ = std::max<std::int32_t>(1, std::min(repetitions_, asked_rows) / 2);
        return kOk;
    }
    // An error-status may come from an object the rows ran into past a
    // table's end, which GetNext would never reach: fewer rows, down to
    // one (what GetNext asks), before GetBulk is taken as refused.
    if (exchanged == kOk && request_->get_error_status() != 0 && repetitions_ > 1 && asked_rows > 1) {
        if (rows_before_error_ == 0) rows_before_error_ = repetitions_;
        repetitions_ = std::max<std::int32_t>(1, std::min(repetitions_, asked_rows) / 2);
        // The binding the error-index names (counted in the request or in
        // the answer's rows): its column ran into the object.
        const std::int32_t at = request_->get_error_index();
        failed_column_ = at >= 1 ? asked_[static_cast<std::size_t>(at - 1) % asked_.size()] : kNoColumn;
        return kOk;
    }
    const IPmsVarBindList* bindings = exchanged == kOk ? request_->get_bindings() : nullptr;
    const std::size_t count = bindings != nullptr ? bindings->get_count() : 0;
    const std::size_t columns = asked_.size();
    // Refused (an error-status, a time-out, tooBig for one row, a failure
    // to send) or answered with what cannot be a GetBulk answer (no binding,
    // more than asked): the agent is asked again with GetNext.
    if (exchanged != kOk || request_->get_error_status() != 0 || count == 0 ||
        count > columns * static_cast<std::size_t>(std::max(asked_rows, 1))) {
        fall_back(true);
        return kOk;
    }
    // The answer holds the columns row by row; one cut short gives fewer
    // rows, and the next request asks for as many as it held. A row cut off
    // is asked again whole, so that its columns come from one answer.
    const std::size_t whole = count >= columns ? count - count % columns : count;
    // An answer that breaks GetBulk's rules would end a column early: the
    // walk goes on with GetNext from where each column got to (the agent
    // is not taken to refuse GetBulk for its other tables).
    if (breaks_rules(whole)) {
        fall_back(false);
        return kOk;
    }
    for (std::size_t k = 0; k < whole; ++k) take_binding(asked_[k % columns]);
    if (count < columns * static_cast<std::size_t>(asked_rows)) {
        repetitions_ = std::max<std::int32_t>(1, static_cast<std::int32_t>(count / columns));
        rows_before_error_ = 0;  // the agent's own measure from now on
    } else if (rows_before_error_ != 0 && failed_column_ != kNoColumn && !walking(columns_[failed_column_])) {
        // The column that ran into the failing object has ended: the others
        // are read with the rows asked before.
        repetitions_ = rows_before_error_;
        rows_before_error_ = 0;
    }
    *complete = true;
    return kOk;
}

std::int32_t TableWalk::take_answer(std::int32_t exchanged, bool* complete) {
    *complete = true;
    if (asked_.empty()) return exchanged;
    if (bulk()) return take_bulk_answer(exchanged, complete);
    if (exchanged != kOk) return exchanged;
    // SNMPv1 answers a column past the end of the agent's view with
    // noSuchName for the whole request: that column has ended, and the
    // others are asked again without it.
    if (const std::int32_t status = request_->get_error_status(); status != 0) {
        if (status != kNoSuchName) return kErrNotFound;
        const std::int32_t at = request_->get_error_index();
        if (at >= 1 && static_cast<std::size_t>(at) <= asked_.size()) {
            columns_[asked_[static_cast<std::size_t>(at) - 1]].ended = true;
        } else {
            for (const std::size_t column : asked_) columns_[column].ended = true;
        }
        *complete = false;
        return kOk;
    }
    const IPmsVarBindList* bindings = request_->get_bindings();
    if (bindings == nullptr || bindings->get_count() != asked_.size()) return kErrDecode;
    for (const std::size_t at : asked_) take_binding(at);
    return kOk;
}

bool TableWalk::walking(const Column& column) const { return !column.ended && !tables_[column.table].ended; }

bool TableWalk::every_column_answered() const {
    return std::none_of(columns_.begin(), columns_.end(),
                        [this](const Column& column) { return walking(column) && !column.holds(); });
}

bool TableWalk::on_first_rows(const Column& column) const {
    return column.table == 0 || tables_[column.table].by_index;
}

bool TableWalk::choose_rows() {
    for (std::size_t t = 0; t < tables_.size(); ++t) {
        Table& table = tables_[t];
        if (table.ended) continue;
        if (table.by_index) {
            table.row = tables_[0].row;
            continue;
        }
        const std::string* next = nullptr;
        for (std::size_t at = 0; at < columns_.size(); ++at) {
            const Column& column = columns_[at];
            if (column.table != t || !column.holds() || !names_rows(at)) continue;
            if (next == nullptr || compare_indexes(column.head(), *next) < 0) next = &column.head();
        }
        if (next == nullptr) {
            table.ended = true;
            continue;
        }
        if (t != 0 && !table.paired) {
            table.paired = true;
            table.by_index = !tables_[0].ended && indexed_alike(*next, tables_[0].row);
        }
        table.row = table.by_index ? tables_[0].row : *next;
    }
    // A column aligned on the first table's rows that is behind its row
    // holds a row the first column skipped: it walks on to the row it may
    // have.
    bool behind = false;
    for (Column& column : columns_) {
        while (!tables_[0].ended && on_first_rows(column) && column.holds() &&
               compare_indexes(column.head(), tables_[0].row) < 0) {
            column.held.pop_front();
            behind = true;
        }
    }
    return !behind;
}

std::int32_t TableWalk::make_row(IPmsPdu* row) {
    std::int32_t code = kOk;
    for (Column& column : columns_) {
        const Table& table = tables_[column.table];
        HeldValue value;
        if (!table.ended && column.holds() && column.head() == table.row) {
            value = std::move(column.held.front().value);
            column.held.pop_front();
        }
        if (!value) {
            value.reset(pms_create_value(pms_tag::kNoSuchInstance, &code));
            if (!value) return code;
        }
        // A table without further rows gives its columns without an index.
        const std::string text = table.ended ? column.oid : column.oid + "." + table.row;
        IPmsOid* oid = pms_create_oid_from_text(text.c_str(), &code);
        if (oid == nullptr) return code;
        if (code = row->add(oid, value.get()); code != kOk) {
            oid->release();
            return code;
        }
        value.release();  // the row has it
    }
    return kOk;
}

std::int32_t TableWalk::run(IPmcRowVisitor* visitor, std::uint32_t max_rows) {
    if (visitor == nullptr) return kErrBadArgument;
    try {
        if (const std::int32_t code = read_columns(); code != kOk) return code;
        // Catching a column up costs exchanges without rows: an agent whose
        // column never ends must not hold the walk for ever.
        const std::uint64_t max_exchanges = 4ull * max_rows + 64;
        for (std::uint64_t rows = 0, exchanges = 0;; ++exchanges) {
            if (exchanges == max_exchanges) return kErrNoMemory;
            bool complete = true;
            if (const std::int32_t code = take_answer(ask(), &complete); code != kOk) return code;
            // A refusal that ended the columns naming the first table's rows
            // ends the walk: the other columns need not be asked again.
            if (!complete && first_table_done()) return kOk;
            if (!complete || !every_column_answered() || !choose_rows()) continue;
            if (tables_[0].ended) return kOk;
            if (rows == max_rows) return kErrNoMemory;
            ++rows;
            std::int32_t code = kOk;
            const PduHolder row(pms_create_pdu(&code));
            if (!row) return code;
            if (code = make_row(row.get()); code != kOk) return code;
            if (!visitor->on_row(row.get())) return kOk;
        }
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
}

}  // namespace tolv
