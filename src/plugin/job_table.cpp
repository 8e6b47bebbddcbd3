// CJOVDeviceStatus: the vendor job table with its localised texts, the two
// character sets, and the cancel of a job.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "plugin/code_rules.h"
#include "plugin/date_time.h"
#include "plugin/device_status.h"
#include "plugin/status_columns.h"
#include "plugin/field_text.h"
#include "plugin/released.h"
#include "plugin/jov_log.h"
#include "plugin/job_id.h"
#include "snmp/pdu.h"
#include "snmp/value_factory.h"
#include "tolvcomm/result_codes.h"

namespace tolv::plugin {

namespace {
// add_job compares a job's type with this value to sort it: kind 1 keeps the jobs of any other
// type, kind 2 only these, and kind 0 keeps both.
constexpr std::int32_t kSpecialJobType = 17;
// The integer send_cancel writes to kCancelObject under the job's suffix.
constexpr std::int32_t kCancelValue = 1414;
// The column the cancel is written to; send_cancel appends the suffix that cancel_index made from
// the job identifier.
constexpr const char* kCancelObject = "1.3.6.1.4.1.46712.8.76.3.2.1.1";
// cancel_index gets this prefix for the identifier asked for and for every identifier listed, so
// the two suffixes compare like with like. The fast path of cancel_job also rebuilds a suffix as
// this prefix plus the job index from its first dot.
constexpr const char* kCancelIndexPrefix = "101";
// localised_text reads this object with three more arcs: the device key, the value key and
// vendor_charset_.
constexpr const char* kLocalisedTexts = "1.3.6.1.4.1.46712.8.51.5.1.1.4";
// These indexes must match the order add_job reads: state 0, type 1, value 2, the two unsigned
// values 3 and 4, the three texts 5 to 7, name 8. cancel_job rereads these two columns under a
// job's own index.
constexpr std::size_t kTypeColumn = 1;  // of kJobColumns
constexpr std::size_t kNameColumn = 8;


// A binding's integer value and the first arc of its index under `column`;
// *present is false for a column the job lacks (a table whose rows ran out
// before the job table's gives it without an index).
std::int32_t next_localised_key(RowReader& row, const char* column, std::int32_t* device, std::int32_t* value,
                                bool* present, std::string* index) {
    // Both wrappers release the binding's objects when the function returns, on every path.
    Released<IPmsOid> oid;
    Released<IPmsValue> number;
    if (const std::int32_t code = row.next_binding(&oid.object, &number.object); code != kOk) return code;
    const char* after = index_after(oid.object, column, index);
    // A binding with neither an index under the column nor a value is reported absent and clears
    // the index. add_job then reads no localised text for it and finds no job identifier in an
    // empty index.
    if (after == nullptr && number.object == nullptr) {
        index->clear();
        *present = false;
        return kOk;
    }
    // Once a binding has a value, its index must exist and begin with an integer arc; otherwise
    // the whole row fails with kErrBadArgument.
    if (after == nullptr || !first_arc(after, device)) return kErrBadArgument;
    *index = after;
    *present = number.object != nullptr && number.object->get_type() == pms_tag::kInteger;
    *value = *present ? number.object->get_int32(nullptr) : -1;
    return kOk;
}

// Lets unique_ptr give a PDU back through its own release() instead of delete.
struct PduReleaser {
    void operator()(IPmsPdu* pdu) const { pdu->release(); }
};
using PduPtr = std::unique_ptr<IPmsPdu, PduReleaser>;

// A job's cells as the row of a table walk (kJobColumns' bindings in order,
// a cell without value as noSuchInstance), so that it reads as one.
PduPtr row_pdu(JobRow* cells, std::int32_t* code) {
    // On any failure the function returns null with *code set, and PduReleaser drops the part of
    // the row already built.
    PduPtr row(pms_create_pdu(code));
    if (row == nullptr) return row;
    for (std::size_t at = 0; at < cells->size(); ++at) {
        JobCell& cell = (*cells)[at];
        // An indexed cell gets its column OID plus its index, and an unindexed cell the bare
        // column OID. RowReader can then find each index as it would in a walked row.
        const std::string text = cell.indexed ? std::string(kJobColumns[at]) + "." + cell.index : kJobColumns[at];
        IPmsOid* oid = pms_create_oid_from_text(text.c_str(), code);
        if (oid == nullptr) return nullptr;
        // A cell without a value gets a fresh noSuchInstance value, so every column still yields
        // one binding in order.
        IPmsValue* value = cell.value != nullptr ? cell.value.get() : pms_create_value(pms_tag::kNoSuchInstance, code);
        if (value == nullptr) {
            oid->release();
            return nullptr;
        }
        // If the add fails, the row owns neither object. Only the fresh noSuchInstance is released
        // here, while a cell's own value stays with the cell.
        if (*code = row->add(oid, value); *code != kOk) {
            oid->release();
            if (cell.value == nullptr) value->release();
            return nullptr;
        }
        // After a successful add the row holds the value, so the cell lets go of it without
        // destroying it. For a cell that had no value this releases nothing.
        static_cast<void>(cell.value.release());  // the row has it
    }
    return row;
}

// A binding without a value gives date_and_time a null pointer and length 0.
std::int32_t next_date_time(RowReader& row, JOVDateTime* time) {
    Released<IPmsOid> oid;
    Released<IPmsValue> value;
    if (const std::int32_t code = row.next_binding(&oid.object, &value.object); code != kOk) return code;
    std::uint32_t length = 0;
    const std::uint8_t* octets = value.object != nullptr ? value.object->get_bytes(&length, nullptr) : nullptr;
    *time = date_and_time(octets, octets != nullptr ? length : 0);
    return kOk;
}
}  // namespace

// which selects the cache: 0 is standard_charset_ and 1 is vendor_charset_.
std::int32_t CJOVDeviceStatus::character_set(std::int32_t which, std::int32_t* charset) {
    if (which < 0 || which > 1 || charset == nullptr) return kErrBadArgument;
    const CharsetTables& tables = kCharsetTables[which];
    std::int32_t& cached = which == 0 ? standard_charset_ : vendor_charset_;
    const DeviceEndpoint device = endpoint(false);
    const char* const columns[] = {tables.current};
    // Each row of the current column that has a localisation leads to one read of
    // tables.charset.row.localisation. For example, row 2 with localisation 5 reads
    // "<charset>.2.5". Each such read overwrites cached, so the last row wins.
    const std::int32_t code = walk_table(device, columns, 1, kMaxTableRows, [&](RowReader& row) {
        Released<IPmsOid> oid;
        Released<IPmsValue> value;
        if (const std::int32_t row_code = row.next_binding(&oid.object, &value.object); row_code != kOk) {
            return row_code;
        }
        std::string index;
        const char* after = index_after(oid.object, tables.current, &index);
        std::int32_t row_index = 0;
        if (after == nullptr || !first_arc(after, &row_index)) return kErrBadArgument;
        const std::int32_t localisation = number_of(value.object);
        if (localisation < 0) return kOk;  // a row without its localisation names no character set
        char object[160];
        std::snprintf(object, sizeof object, "%s.%d.%d", tables.charset, row_index, localisation);
        std::int32_t read = 0;
        if (const std::int32_t read_code = read_integer(device, object, false, &read, false); read_code != kOk) {
            return read_code;
        }
        cached = read;
        return kOk;
    });
    // *charset is set only when the whole walk succeeds. After a failure, cached may still hold a
    // value read from an earlier row.
    if (code == kOk) *charset = cached;
    return code;
}

std::int32_t CJOVDeviceStatus::localised_text(std::int32_t device, std::int32_t value, std::string* text) {
    // The key includes vendor_charset_, so a text memoised under one character set is never
    // returned for another.
    const auto key = std::make_tuple(device, value, vendor_charset_);
    if (const auto known = text_memo_.find(key); known != text_memo_.end()) {
        *text = known->second;
        return kOk;
    }
    char object[160];
    std::snprintf(object, sizeof object, "%s.%d.%d.%d", kLocalisedTexts, device, value, vendor_charset_);
    // Counts only the reads sent to the device; memo hits do not count.
    ++localised_requests_;
    if (const std::int32_t code = read_whole_text_or_empty(endpoint(false), object, text); code != kOk) return code;
    // Texts are memoised only while text_memo_on_ is set. An empty text read is memoised like any
    // other.
    if (text_memo_on_) text_memo_.emplace(key, *text);
    return kOk;
}

std::int32_t CJOVDeviceStatus::job_count(std::int32_t kind, std::int32_t* count) {
    if (kind < 0 || kind > 2 || count == nullptr) return kErrBadArgument;
    // While vendor_charset_ is 0, character_set(1) is read first, because every localised text OID
    // ends in that value.
    if (vendor_charset_ == 0) {
        std::int32_t charset = 0;
        if (const std::int32_t code = character_set(1, &charset); code != kOk) return code;
    }
    // A count rebuilds the job list from scratch. jobs_seen_ is rebuilt with it, so cancel_job
    // later compares against this listing.
    jobs_.clear();
    jobs_seen_.clear();
    text_memo_.clear();
    localised_requests_ = 0;
    std::vector<JobRow> rows;
    // An error from read_job_rows is kept but does not stop the loop: the rows that were read are
    // still turned into jobs.
    std::int32_t code = read_job_rows(endpoint(false), &rows);
    for (JobRow& cells : rows) {
        JobSeen seen;
        std::int32_t row_code = job_seen(cells, &seen);
        const PduPtr pdu = row_code == kOk ? row_pdu(&cells, &row_code) : nullptr;
        // The first row that fails ends the loop. Jobs added before it stay and are counted.
        if (pdu == nullptr) {
            code = row_code;
            break;
        }
        RowReader row(pdu.get());
        bool kept = false;
        if (row_code = add_job(row, kind, &kept); row_code != kOk) {
            code = row_code;
            break;
        }
        // jobs_seen_ gets an entry only for a job that add_job kept, so it follows jobs_.records
        // one for one.
        if (kept) jobs_seen_.push_back(std::move(seen));
    }
    // Clearing again here means memoised texts last for one count only.
    text_memo_.clear();
    *count = static_cast<std::int32_t>(jobs_.records.size());
    return code;
}

std::int32_t CJOVDeviceStatus::add_job(RowReader& row, std::int32_t kind, bool* kept) {
    *kept = false;
    JOVJobInfo job{};
    char state[256];
    std::int32_t code = row.next_text(state, sizeof state);
    if (code == kOk) job.state = job_state_code(state);
    if (code == kOk) code = row.next_integer(&job.type);
    if (code == kOk) code = row.next_integer(&job.value);
    if (code == kOk) code = row.next_unsigned(&job.unsigned1);
    if (code == kOk) code = row.next_unsigned(&job.unsigned2);
    char* texts[] = {job.text1, job.text2, job.text3};
    std::string localised[3];
    std::string index;
    // The three text columns are kJobColumns 5 to 7. After the loop, index holds the index of the
    // last of them.
    for (std::size_t i = 0; i < 3 && code == kOk; ++i) {
        std::int32_t device = 0;
        std::int32_t value = 0;
        bool present = false;
        code = next_localised_key(row, kJobColumns[5 + i], &device, &value, &present, &index);
        if (code == kOk && present) code = localised_text(device, value, &localised[i]);
        // The text is copied even when absent, so an absent text leaves an empty string in its
        // field.
        if (code == kOk) copy_bounded(texts[i], sizeof job.text1, localised[i].data(), localised[i].size());
    }
    // The job identifier: the text3 binding's index without its first two
    // arcs. A job whose index holds none is listed without one.
    if (code == kOk) {
        const std::int32_t id_code = job_id_from_index(index.c_str(), job.jobId, sizeof job.jobId);
        // Only running out of memory fails the row; any other failure just leaves the job without
        // an identifier.
        if (id_code == kErrNoMemory) code = id_code;
        if (id_code != kOk) job.jobId[0] = '\0';
    }
    if (code == kOk) code = row.next_text(job.name, sizeof job.name);
    if (code == kOk) code = next_date_time(row, &job.time1);
    if (code == kOk) code = next_date_time(row, &job.time2);
    if (code == kOk) code = next_date_time(row, &job.time3);
    if (code != kOk) return code;
    const bool special = job.type == kSpecialJobType;
    if (kind == 0 || (kind == 1 && !special) || (kind == 2 && special)) {
        // Each untruncated localised text is kept by the byte offset of its field within the
        // record, beside the copy bounded to the field's width.
        WholeTexts whole = row.whole_texts_in(&job, sizeof job);
        for (std::size_t i = 0; i < 3; ++i) {
            whole.add(static_cast<std::size_t>(texts[i] - reinterpret_cast<char*>(&job)), std::move(localised[i]));
        }
        jobs_.records.push_back(job);
        jobs_.texts.push_back(std::move(whole));
        *kept = true;
    }
    return kOk;
}

std::int32_t CJOVDeviceStatus::job_to_cancel(const std::string& suffix, JobSeen* job) {
    std::vector<JobRow> rows;
    // Reads the tables afresh rather than using jobs_seen_, so the result reflects the printer as
    // it is now.
    if (const std::int32_t code = read_job_rows(endpoint(false), &rows); code != kOk) return code;
    std::size_t found = 0;
    for (const JobRow& row : rows) {
        JobSeen seen;
        if (const std::int32_t code = job_seen(row, &seen); code != kOk) return code;
        // A job without an identifier can never be the one asked for.
        if (seen.job_id.empty()) continue;
        std::string seen_suffix;
        // Only running out of memory ends the search; an identifier that gives no suffix is simply
        // not matched.
        if (const std::int32_t code = cancel_index(seen.job_id.c_str(), kCancelIndexPrefix, &seen_suffix);
            code == kErrNoMemory) {
            return code;
        }
        if (seen_suffix != suffix) continue;
        // The first match is kept, and later ones only raise the count.
        if (++found == 1) *job = std::move(seen);
    }
    // Two jobs of one identifier (on two devices): the cancel object would
    // not tell them apart.
    return found == 1 ? kOk : kErrNotFound;
}

std::int32_t CJOVDeviceStatus::cancel_job(const char* job_id) {
    if (job_id == nullptr) return kErrBadArgument;
    std::string suffix;
    // An identifier that cancel_index cannot turn into a suffix is refused before anything is
    // sent.
    if (const std::int32_t code = cancel_index(job_id, kCancelIndexPrefix, &suffix); code != kOk) return code;
    // The jobs read at once before are no more: the check below asks the
    // printer as it is now.
    forget_reading();
    // The identifier must name, now, the one job it named when the host
    // listed the jobs: a job that ended, or a table that changed since,
    // must not turn the cancel onto another job.
    const JobSeen* listed = nullptr;
    // Counts how many listed jobs give the same suffix. Only exactly one allows the fast path.
    std::size_t listings = 0;
    for (const JobSeen& seen : jobs_seen_) {
        if (seen.job_id.empty()) continue;
        std::string seen_suffix;
        if (const std::int32_t code = cancel_index(seen.job_id.c_str(), kCancelIndexPrefix, &seen_suffix);
            code == kErrNoMemory) {
            return code;
        }
        if (seen_suffix == suffix) {
            listed = &seen;
            ++listings;
        }
    }
    // A job listed in a table indexed by its identifier: its own row, read
    // again, tells whether it is still the job listed.
    if (listings == 1 && !listed->name.empty() && identifier_form(listed->job_index) &&
        suffix == std::string(kCancelIndexPrefix) + listed->job_index.substr(listed->job_index.find('.'))) {
        // Starts from the listed job and replaces only name and type with what the device answers
        // now, so the comparison turns on those two fields.
        JobSeen now = *listed;
        const std::string name = std::string(kJobColumns[kNameColumn]) + "." + listed->job_index;
        const std::string type = std::string(kJobColumns[kTypeColumn]) + "." + listed->job_index;
        std::int32_t code = read_whole_text_or_empty(endpoint(false), name.c_str(), &now.name);
        if (code == kOk) code = read_integer(endpoint(false), type.c_str(), false, &now.type, false);
        if (code != kOk) return code;
        if (!(now == *listed)) {
            jov_logger().log(log_level::kWarn, "%s: cancel refused: the job listed with that identifier has ended",
                             address_);
            return kErrNotFound;
        }
        return send_cancel(suffix);
    }
    // Otherwise the whole tables are read again, and exactly one current job must give the suffix.
    JobSeen now;
    if (const std::int32_t code = job_to_cancel(suffix, &now); code != kOk) {
        if (code == kErrNotFound) {
            jov_logger().log(log_level::kWarn,
                             "%s: cancel refused: no job has that identifier for certain (it ended, or the "
                             "printer's job tables do not pair it with one job)",
                             address_);
        }
        return code;
    }
    bool same = false;
    for (const JobSeen& seen : jobs_seen_) same = same || seen == now;
    // With no listed job of that suffix, the job found now is cancelled without comparison.
    // Otherwise it must equal one of the jobs listed.
    if (listings != 0 && !same) {
        jov_logger().log(log_level::kWarn,
                         "%s: cancel refused: the identifier now names another job than the one listed", address_);
        return kErrNotFound;
    }
    return send_cancel(suffix);
}

std::int32_t CJOVDeviceStatus::send_cancel(const std::string& suffix) {
    std::int32_t code = kOk;
    // Uses endpoint(true), which sets the value, where every read in this file uses
    // endpoint(false).
    GetDataPtr data = prepare_request(endpoint(true), nullptr, 0, false, &code);
    if (!data) return code;
    // One binding: kCancelObject plus the suffix, set to kCancelValue.
    if (code = data->add_oid_string(kCancelObject, suffix.c_str(), kCancelValue); code != kOk) {
        return log_failure("pGetData->add_oid_string()", code);
    }
    if (code = data->set_data(); code != kOk) return log_failure("pGetData->set_data()", code);
    return kOk;
}

}  // namespace tolv::plugin
