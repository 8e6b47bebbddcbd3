// CJOVDeviceStatus: every status object of the bound printer read at once.
// The counts, the identity and the rest then read as they always do; their
// requests are answered from this reading, the way the printer answered it.
#include <chrono>
#include <cstring>
#include <vector>

#include "plugin/device_status.h"
#include "plugin/jov_log.h"
#include "plugin/status_columns.h"
#include "tolvcomm/result_codes.h"

namespace tolv::plugin {

namespace {
template <std::size_t N>
void add_columns(std::vector<const char*>* roots, const char* const (&columns)[N]) {
    for (const char* column : columns) {
        bool known = false;
        for (const char* root : *roots) known = known || std::strcmp(root, column) == 0;
        if (!known) roots->push_back(column);
    }
}

// Every object a count, the identity, the character sets and the job
// count read, once each.
std::vector<const char*> status_objects() {
    std::vector<const char*> roots;
    add_columns(&roots, kSystemColumns);
    add_columns(&roots, kIdentityDeviceColumns);
    add_columns(&roots, kSerialColumns);
    add_columns(&roots, kFirmwareColumns);
    add_columns(&roots, kDeviceColumns);
    add_columns(&roots, kPrinterColumns);
    add_columns(&roots, kMarkerColumns);
    add_columns(&roots, kEverySupplyColumns);
    add_columns(&roots, kSupplyColumns);
    add_columns(&roots, kColorantColumns);
    add_columns(&roots, kInputColumns);
    add_columns(&roots, kOutputColumns);
    add_columns(&roots, kAlertDetailColumns);
    add_columns(&roots, kAlertColumns);
    add_columns(&roots, kStorageColumns);
    for (const CharsetTables& tables : kCharsetTables) {
        const char* const pair[] = {tables.current, tables.charset};
        add_columns(&roots, pair);
    }
    add_columns(&roots, kJobColumns);
    return roots;
}
}  // namespace

std::int32_t CJOVDeviceStatus::read_at_once(std::int32_t* exchanges) {
    *exchanges = 0;
    forget_reading();
    if (table_reading() <= 0) return kErrBadArgument;
    const std::vector<const char*> roots = status_objects();
    std::int32_t code = kOk;
    GetDataPtr data = prepare_request(endpoint(false), roots.data(), roots.size(), false, &code);
    if (!data) return code;
    // A column that never ends stops where a table read alone would.
    if (code = data->set_subtree_rows(kMaxTableRows); code != kOk) return log_failure("pGetData->set_subtree_rows()", code);
    reading_.reset(data->record_subtrees(&code));
    reading_time_ = std::chrono::steady_clock::now();
    if (!reading_) return log_failure("pGetData->record_subtrees()", code);
    *exchanges = static_cast<std::int32_t>(reading_->get_exchange_count());
    device_.recorded = reading_.get();
    if (code != kOk) return log_failure("pGetData->record_subtrees()", code);
    return kOk;
}

void CJOVDeviceStatus::forget_reading() {
    device_.recorded = nullptr;
    reading_.reset();
}

}  // namespace tolv::plugin
