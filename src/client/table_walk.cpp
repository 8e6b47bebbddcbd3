#include "client/table_walk.h"

#include <algorithm>
#include <memory>
#include <new>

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

// One binding taken out of the answer, released when the scope ends.
struct Owned {
    IPmsOid* oid = nullptr;
    IPmsValue* value = nullptr;
    ~Owned() {
        if (oid != nullptr) oid->release();
        if (value != nullptr) value->release();
    }
};

// Releases what it holds when the scope ends, also when an exception
// (a container out of memory) ends it.
struct Releaser {
    template <class T>
    void operator()(T* object) const {
        object->release();
    }
};
using PduHolder = std::unique_ptr<IPmsPdu, Releaser>;
using ValueHolder = std::unique_ptr<IPmsValue, Releaser>;
}  // namespace

std::int32_t TableWalk::read_columns() {
    const IPmsVarBindList* bindings = request_->get_bindings();
    const std::uint32_t count = bindings != nullptr ? bindings->get_count() : 0;
    if (count == 0) return kErrBadArgument;
    for (std::uint32_t i = 0; i < count; ++i) columns_.push_back(text_of(bindings->get(i)->get_oid()));
    ended_.assign(count, false);
    return kOk;
}

bool TableWalk::asked_all_ended() const {
    return std::find(ended_.begin(), ended_.end(), false) == ended_.end();
}

std::int32_t TableWalk::ask() {
    IPmsVarBindList* bindings = request_->get_bindings();
    while (bindings != nullptr && bindings->get_count() != 0) bindings->remove(bindings->get_count() - 1, nullptr);
    asked_.clear();
    std::int32_t code = kOk;
    for (std::size_t column = 0; column < columns_.size(); ++column) {
        if (ended_[column]) continue;
        const std::string text = index_.empty() ? columns_[column] : columns_[column] + "." + index_;
        IPmsOid* oid = pms_create_oid_from_text(text.c_str(), &code);
        if (oid == nullptr) return code;
        if (code = request_->add(oid, nullptr); code != kOk) {
            oid->release();
            return code;
        }
        asked_.push_back(column);
    }
    return exchange_(request_);
}

std::int32_t TableWalk::add_to_row(IPmsPdu* row, std::size_t column, IPmsValue* answered) const {
    ValueHolder value(answered);
    const std::string text = columns_[column] + "." + index_;
    std::int32_t code = kOk;
    if (!value) {
        value.reset(pms_create_value(pms_tag::kNoSuchInstance, &code));
        if (!value) return code;
    }
    IPmsOid* oid = pms_create_oid_from_text(text.c_str(), &code);
    if (oid == nullptr) return code;
    if (code = row->add(oid, value.get()); code != kOk) {
        oid->release();
        return code;
    }
    value.release();  // the row has it
    return kOk;
}

std::int32_t TableWalk::read_answer(IPmsPdu* row, Step* step) {
    *step = Step::kEnd;
    const IPmsVarBindList* bindings = request_->get_bindings();
    // SNMPv1 answers a column past the end of the agent's view with
    // noSuchName for the whole request: the column is asked no more and the
    // row asked again without it (the first column, when it names the rows,
    // ends the table).
    if (const std::int32_t status = request_->get_error_status(); status != 0) {
        if (status != kNoSuchName) return kErrNotFound;
        const std::int32_t at = request_->get_error_index();
        if (at >= (every_column_ ? 1 : 2) && static_cast<std::size_t>(at) <= asked_.size()) {
            ended_[asked_[static_cast<std::size_t>(at) - 1]] = true;
            *step = Step::kAgain;
        }
        return kOk;
    }
    if (bindings == nullptr || bindings->get_count() != asked_.size()) return kErrDecode;

    // Where each answer lies: the index under its column, when it is there
    // and after the row asked.
    std::vector<std::string> indexes(asked_.size());
    std::vector<bool> under(asked_.size(), false);
    std::vector<bool> later(asked_.size(), false);
    for (std::size_t j = 0; j < asked_.size(); ++j) {
        const IPmsVarBind* answer = bindings->get(static_cast<std::uint32_t>(j));
        const IPmsValue* value = answer->get_value();
        under[j] = value != nullptr && value->get_type() != pms_tag::kEndOfMibView &&
                   index_under(text_of(answer->get_oid()), columns_[asked_[j]], &indexes[j]);
        later[j] = under[j] && !is_exception(value) &&
                   (index_.empty() || oid_text::numeric_order(indexes[j].data(), indexes[j].size(), index_.data(),
                                                              index_.size()) > 0);
    }
    // The next row: the first column's, or the first that any column has.
    const std::string* next = nullptr;
    for (std::size_t j = 0; j < asked_.size(); ++j) {
        if (!every_column_ && j > 0) break;
        if (!later[j]) continue;
        if (next == nullptr ||
            oid_text::numeric_order(indexes[j].data(), indexes[j].size(), next->data(), next->size()) < 0) {
            next = &indexes[j];
        }
    }
    if (next == nullptr) return kOk;
    index_ = *next;

    std::vector<ValueHolder> values(columns_.size());
    for (std::size_t j = 0; j < asked_.size(); ++j) {
        Owned answered;
        request_->pop_front(&answered.oid, &answered.value);
        const std::size_t column = asked_[j];
        if (!under[j]) {
            // Nothing of this column follows the row asked: it has no later row.
            ended_[column] = true;
        } else if (later[j] && indexes[j] == index_) {
            values[column].reset(answered.value);
            answered.value = nullptr;
        }
    }
    std::int32_t code = kOk;
    for (std::size_t column = 0; column < columns_.size() && code == kOk; ++column) {
        code = add_to_row(row, column, values[column].release());
    }
    if (code == kOk) *step = Step::kRow;
    return code;
}

std::int32_t TableWalk::run(IPmcRowVisitor* visitor, std::uint32_t max_rows) {
    if (visitor == nullptr) return kErrBadArgument;
    try {
        if (const std::int32_t code = read_columns(); code != kOk) return code;
        for (std::uint32_t rows = 0;;) {
            if (asked_all_ended()) return kOk;
            if (const std::int32_t code = ask(); code != kOk) return code;
            std::int32_t code = kOk;
            const PduHolder row(pms_create_pdu(&code));
            if (!row) return code;
            Step step = Step::kEnd;
            code = read_answer(row.get(), &step);
            if (code != kOk || step == Step::kEnd) return code;
            if (step == Step::kAgain) continue;
            if (rows == max_rows) return kErrNoMemory;
            ++rows;
            if (!visitor->on_row(row.get())) return kOk;
        }
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
}

}  // namespace tolv
