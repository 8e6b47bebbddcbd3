// A visitor of IPmcGetData::get_table for tests: collects the rows as
// "oid=value" texts ("-" for an absent column, which the walk marks
// noSuchInstance), and can say stop after a number of rows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "test_objects.h"
#include "tolvcomm/get_data.h"

namespace tolv::testing {

struct RowTexts : IPmcRowVisitor {
    std::vector<std::vector<std::string>> rows;
    std::size_t stop_after = 0;  // 0: every row
    bool on_row(IPmsPdu* row) override {
        std::vector<std::string> texts;
        for (std::uint32_t i = 0; i < row->get_bindings()->get_count(); ++i) {
            const IPmsVarBind* b = row->get_bindings()->get(i);
            const bool absent = b->get_value()->get_type() == pms_tag::kNoSuchInstance;
            texts.push_back(text_of(b->get_oid()) + "=" + (absent ? "-" : text_of(b->get_value())));
        }
        rows.push_back(texts);
        return stop_after == 0 || rows.size() < stop_after;
    }
};

}  // namespace tolv::testing
