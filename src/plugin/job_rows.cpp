// CJOVDeviceStatus: the rows of the vendor's job tables, each job joined
// with its identifier only where that is certain (job_join.h).
#include <map>
#include <string>
#include <vector>

#include "plugin/device_status.h"
#include "plugin/job_join.h"
#include "plugin/jov_log.h"
#include "plugin/released.h"
#include "plugin/status_columns.h"
#include "tolvcomm/result_codes.h"

namespace tolv::plugin {

namespace {
constexpr std::size_t kJobColumnCount = sizeof kJobColumns / sizeof kJobColumns[0];

// The table a column belongs to: its OID without the last arc.
std::string entry_of(const char* column) {
    const std::string text(column);
    return text.substr(0, text.rfind('.'));
}

// The columns read, grouped by table; the first group is the job table,
// whose rows name the jobs.
std::vector<std::vector<std::size_t>> job_tables() {
    std::vector<std::vector<std::size_t>> tables;
    std::vector<std::string> entries;
    for (std::size_t at = 0; at < kJobColumnCount; ++at) {
        const std::string entry = entry_of(kJobColumns[at]);
        std::size_t t = 0;
        while (t < entries.size() && entries[t] != entry) ++t;
        if (t == entries.size()) {
            entries.push_back(entry);
            tables.emplace_back();
        }
        tables[t].push_back(at);
    }
    return tables;
}

// Takes the row's bindings for `columns` into cells.
std::int32_t take_cells(RowReader& row, const std::vector<const char*>& columns, std::vector<JobCell>* cells) {
    cells->clear();
    for (const char* column : columns) {
        Released<IPmsOid> oid;
        JobCell cell;
        IPmsValue* value = nullptr;
        if (const std::int32_t code = row.next_binding(&oid.object, &value); code != kOk) return code;
        cell.value.reset(value);
        std::string text;
        const char* after = index_after(oid.object, column, &text);
        cell.indexed = after != nullptr;
        if (cell.indexed) cell.index = after;
        cells->push_back(std::move(cell));
    }
    return kOk;
}

// The index of the other table's row the walk set beside the job ("" none).
std::string index_beside(const JobRow& row, const std::vector<std::size_t>& columns) {
    for (const std::size_t at : columns) {
        if (row[at].indexed) return row[at].index;
    }
    return {};
}
}  // namespace

std::int32_t CJOVDeviceStatus::read_job_rows(const DeviceEndpoint& device, std::vector<JobRow>* rows) {
    rows->clear();
    const std::vector<const char*> all(std::begin(kJobColumns), std::end(kJobColumns));
    const std::int32_t walked = walk_table(device, kJobColumns, [&](RowReader& row) {
        JobRow cells;
        if (const std::int32_t code = take_cells(row, all, &cells); code != kOk) return code;
        rows->push_back(std::move(cells));
        return kOk;
    });
    std::vector<std::string> jobs;
    for (const JobRow& row : *rows) jobs.push_back(row[0].index);
    std::int32_t code = walked;
    const std::vector<std::vector<std::size_t>> tables = job_tables();
    for (std::size_t t = 1; t < tables.size(); ++t) {
        const std::vector<std::size_t>& columns = tables[t];
        std::vector<std::string> beside;
        for (const JobRow& row : *rows) beside.push_back(index_beside(row, columns));
        if (joined_by_index(jobs, beside)) continue;
        // The walk paired the table by the order of its rows.
        if (walked == kOk && comparable(jobs, beside)) {
            if (const std::int32_t joined = join_by_index(device, columns, rows); joined != kOk) {
                for (JobRow& row : *rows) leave_out(&row, columns);
                if (code == kOk) code = joined;
            }
            continue;
        }
        bool rows_left = true;
        if (walked == kOk && !beside.empty() && !beside.back().empty()) {
            // Every column: a row left over may lack the first one.
            rows_left = false;
            for (std::size_t i = 0; i < columns.size() && !rows_left; ++i) {
                if (const std::int32_t asked =
                        has_row_after(device, kJobColumns[columns[i]], beside.back(), &rows_left);
                    asked != kOk) {
                    rows_left = true;
                    if (code == kOk) code = asked;
                }
            }
        }
        if (walked != kOk || !paired_for_certain(jobs, beside, rows_left)) {
            if (!rows->empty()) {
                jov_logger().log(log_level::kWarn,
                                 "%s: its job table and the table under %s do not pair row for row: "
                                 "its jobs are read without identifiers",
                                 device.address, entry_of(kJobColumns[columns[0]]).c_str());
            }
            for (JobRow& row : *rows) leave_out(&row, columns);
        }
    }
    return code;
}

std::int32_t CJOVDeviceStatus::join_by_index(const DeviceEndpoint& device, const std::vector<std::size_t>& columns,
                                             std::vector<JobRow>* rows) {
    std::vector<const char*> names;
    for (const std::size_t at : columns) names.push_back(kJobColumns[at]);
    DeviceEndpoint alone = device;
    alone.rows_of_every_column = true;  // a row that lacks the table's first column still counts
    std::map<std::string, std::vector<JobCell>> by_index;
    const std::int32_t code = walk_table(alone, names.data(), names.size(), kMaxTableRows, [&](RowReader& row) {
        std::vector<JobCell> cells;
        if (const std::int32_t taken = take_cells(row, names, &cells); taken != kOk) return taken;
        for (const JobCell& cell : cells) {
            if (cell.indexed) {
                by_index[cell.index] = std::move(cells);
                break;
            }
        }
        return kOk;
    });
    if (code != kOk) return code;
    for (JobRow& row : *rows) {
        const auto found = by_index.find(row[0].index);
        for (std::size_t i = 0; i < columns.size(); ++i) {
            JobCell& cell = row[columns[i]];
            cell.indexed = true;
            cell.index = row[0].index;
            cell.value.reset(found != by_index.end() ? found->second[i].value.release() : nullptr);
        }
    }
    return kOk;
}

std::int32_t CJOVDeviceStatus::has_row_after(const DeviceEndpoint& device, const char* column, const std::string& index,
                                             bool* found) {
    *found = true;
    std::int32_t code = kOk;
    GetDataPtr data = prepare_request(device, nullptr, 0, false, &code);
    if (!data) return code;
    const std::string from = std::string(column) + "." + index;
    if (code = data->add_oid_string(from.c_str(), false); code != kOk) {
        return log_failure("pGetData->add_oid_string()", code);
    }
    IPmcPtrList<IPmsPdu>* list = pms_create_pdu_list(&code);
    if (list == nullptr) return code;
    // The walk goes on from the last row paired: any row it meets is one
    // the job table has no job for.
    code = data->get_data(list, column);
    *found = list->get_count() != 0;
    list->release();
    if (code != kOk) return log_failure("pGetData->get_data()", code);
    return kOk;
}

}  // namespace tolv::plugin
