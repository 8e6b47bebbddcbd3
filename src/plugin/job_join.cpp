#include "plugin/job_join.h"

#include <algorithm>
#include <cstdint>

#include "plugin/device_request.h"
#include "plugin/field_text.h"
#include "plugin/job_id.h"
#include "tolvcomm/result_codes.h"

namespace tolv::plugin {

namespace {
// The arcs of a dotted index; false for anything else (an empty arc, a
// character that is no digit, an arc beyond 32 bits).
bool arcs_of(const std::string& index, std::vector<std::uint32_t>* arcs) {
    arcs->clear();
    std::uint64_t arc = 0;
    bool digits = false;
    for (std::size_t i = 0; i <= index.size(); ++i) {
        if (i == index.size() || index[i] == '.') {
            if (!digits) return false;
            arcs->push_back(static_cast<std::uint32_t>(arc));
            arc = 0;
            digits = false;
            continue;
        }
        if (index[i] < '0' || index[i] > '9') return false;
        arc = arc * 10 + static_cast<std::uint64_t>(index[i] - '0');
        if (arc > 0xFFFFFFFFu) return false;
        digits = true;
    }
    return true;
}
}  // namespace

bool identifier_form(const std::string& index) {
    std::vector<std::uint32_t> arcs;
    if (!arcs_of(index, &arcs) || arcs.size() < 3 || arcs[1] != arcs.size() - 2) return false;
    return std::all_of(arcs.begin() + 2, arcs.end(), [](std::uint32_t octet) { return octet <= 255; });
}

std::string device_arc(const std::string& index) { return index.substr(0, index.find('.')); }

bool joined_by_index(const std::vector<std::string>& jobs, const std::vector<std::string>& beside) {
    for (std::size_t k = 0; k < jobs.size(); ++k) {
        if (!beside[k].empty() && beside[k] != jobs[k]) return false;
    }
    return true;
}

bool comparable(const std::vector<std::string>& jobs, const std::vector<std::string>&) {
    // A row of the other table in another form (an identifier of no octet)
    // is no job's: joined by index, it joins none.
    return std::all_of(jobs.begin(), jobs.end(), identifier_form);
}

bool paired_for_certain(const std::vector<std::string>& jobs, const std::vector<std::string>& beside,
                        bool rows_left) {
    if (rows_left) return false;
    for (std::size_t k = 0; k < jobs.size(); ++k) {
        if (beside[k].empty() || device_arc(beside[k]) != device_arc(jobs[k])) return false;
        // A job indexed by its identifier has no row but its own beside it.
        if (identifier_form(jobs[k]) && beside[k] != jobs[k]) return false;
    }
    return true;
}

std::int32_t job_seen(const JobRow& row, JobSeen* seen) {
    // The positions of the job columns read (status_columns.h).
    constexpr std::size_t kType = 1;
    constexpr std::size_t kIdentifier = 7;
    constexpr std::size_t kName = 8;
    seen->job_index = row[0].indexed ? row[0].index : std::string();
    seen->job_id.clear();
    const JobCell& identifier = row[kIdentifier];
    if (identifier.indexed) {
        char id[256] = "";
        const std::int32_t code = job_id_from_index(identifier.index.c_str(), id, sizeof id);
        if (code == kErrNoMemory) return code;
        if (code == kOk) seen->job_id = id;
    }
    if (const std::int32_t code = value_text(row[kName].value.get(), &seen->name); code != kOk) return code;
    seen->type = number_of(row[kType].value.get());
    return kOk;
}

void leave_out(JobRow* row, const std::vector<std::size_t>& columns) {
    for (const std::size_t at : columns) {
        JobCell& cell = (*row)[at];
        cell.indexed = false;
        cell.index.clear();
        cell.value.reset();
    }
}

}  // namespace tolv::plugin
