// How the vendor's job tables join into jobs.
//
// The job table (and its extension, indexed alike) names the jobs; the
// identifier table holds each job's identifier in its index (device,
// length, then one arc per octet), and the cancel object is addressed by
// it. A printer may index its job table by the identifier too, or by
// device and job number: then only the order of the rows pairs a job with
// its identifier. A job must never show, or be cancelled by, another job's
// identifier, so:
// - Tables whose indexes can be compared (the job table's of the
//   identifier's form, whatever its length) join by index.
// - Tables paired by order are trusted only when every job has a row of
//   the other table beside it, of its own device, and the other table has
//   no row left over: one row missing or extra shifts every pair after it.
//   Otherwise the other table's columns are left out of every job (no
//   identifier, no text or time from that table).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tolvcomm/value.h"

namespace tolv::plugin {

// One column of one job as read.
struct JobCell {
    struct ValueReleaser {
        void operator()(IPmsValue* value) const { value->release(); }
    };
    bool indexed = false;  // the OID carries an index after the column
    std::string index;
    std::unique_ptr<IPmsValue, ValueReleaser> value;  // null: the row lacks the column
};
// One cell a column, in the order of the columns read.
using JobRow = std::vector<JobCell>;

// An index of the identifier's form: device, length n >= 1, then n arcs of
// at most 255.
bool identifier_form(const std::string& index);

// The first arc of an index ("" for none).
std::string device_arc(const std::string& index);

// Beside each job (its index in `jobs`), the index of the other table's row
// the walk put there ("" for none). Joined by index: every row set beside
// a job is that job's own.
bool joined_by_index(const std::vector<std::string>& jobs, const std::vector<std::string>& beside);

// The job table's indexes are of the identifier's form, so the tables join
// by index whatever the order of their rows (a row of the other table in
// another form joins no job).
bool comparable(const std::vector<std::string>& jobs, const std::vector<std::string>& beside);

// Paired by order, and certainly right: every job has a row beside it, of
// its own device, and the other table has none after the last one
// (`rows_left`).
bool paired_for_certain(const std::vector<std::string>& jobs, const std::vector<std::string>& beside,
                        bool rows_left);

// What tells one job from another to a cancel: its row in the job table,
// its identifier ("" when none is certain), its name and type.
struct JobSeen {
    std::string job_index;
    std::string job_id;
    std::string name;
    std::int32_t type = -1;
    bool operator==(const JobSeen&) const = default;
};
// `row` holds the job columns (kJobColumns) in their order; -3 without
// memory.
std::int32_t job_seen(const JobRow& row, JobSeen* seen);

// The columns of `row` in `columns` as a row that lacks them: no index
// (so no identifier) and no value.
void leave_out(JobRow* row, const std::vector<std::size_t>& columns);

}  // namespace tolv::plugin
