// The plug-in benchmarks' other side: the same requests made through
// GetData by hand (a new object per request, every answered value read
// out, as the plug-in does), and the count of exchanges between two points.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cpu_time.h"
#include "session/request_id.h"
#include "tolvcomm/get_data.h"
#include "tolvcomm/ptr_list.h"

namespace tolv::bench {

// Exchanges since the last call: each exchange takes one request-id (and
// so does the call).
inline int exchanges_since(std::int32_t* mark) {
    const std::int32_t now = tolv::next_request_id();
    const int count = now - *mark - 1;
    *mark = now;
    return count;
}

// One measured stretch: CPU seconds and exchanges per run of the work, and
// what the work returned (a count to compare between the sides).
struct Pass {
    double cpu = 0;
    int exchanges = 0;
    int records = 0;
};

// Runs the work `repeats` times: CPU time is accounted in ticks of a few
// milliseconds, so a measured stretch must be much longer than one.
template <class Work>
Pass measure(std::int32_t* mark, int repeats, Work work) {
    Pass pass;
    const double start = cpu_seconds();
    for (int i = 0; i < repeats; ++i) pass.records = work();
    pass.cpu = (cpu_seconds() - start) / repeats;
    pass.exchanges = exchanges_since(mark) / repeats;
    return pass;
}

inline IPmcGetData* prepared(const char* address) {
    IPmcGetData* data = pmc_create_get_data(nullptr);
    data->init(address, IPmcNetworkAddress::IPv4, 161, 0, nullptr, 0, 0, 0, nullptr, nullptr, nullptr, 3000, 1, 0);
    return data;
}

inline std::string get_text(const char* address, const char* oid, bool instance) {
    IPmcGetData* data = prepared(address);
    data->add_oid_string(oid, instance);
    char text[256] = "";
    data->get_text(text, sizeof text);
    data->release();
    return text;
}

// Walks the columns together; `row` sees each answer's bindings (OID text,
// value text) before they are released. Returns the number of rows.
inline int walk(const char* address, const std::vector<const char*>& columns,
                const std::function<void(const std::vector<std::pair<std::string, std::string>>&)>& row = {}) {
    IPmcGetData* data = prepared(address);
    for (const char* column : columns) data->add_oid_string(column, false);
    IPmcPtrList<IPmsPdu>* rows = pms_create_pdu_list(nullptr);
    data->get_data(rows, columns.front());
    IPmcPtrListIterator* it = rows->create_iterator(nullptr);
    int count = 0;
    std::vector<std::pair<std::string, std::string>> values;
    for (IPmsPdu* pdu; (pdu = rows->get_at(it)) != nullptr; rows->next(it), ++count) {
        values.clear();
        while (IPmsVarBind* binding = pdu->pop_front()) {
            std::int32_t code = 0;
            std::string oid_text;
            std::string value_text;
            if (IPmcByteString* text = binding->get_oid()->as_value()->to_text(&code)) {
                oid_text.assign(text->get_data(), text->get_length());
                text->release();
            }
            if (IPmcByteString* text = binding->get_value()->to_text(&code)) {
                value_text.assign(text->get_data() ? text->get_data() : "", text->get_length());
                text->release();
            }
            values.emplace_back(std::move(oid_text), std::move(value_text));
            binding->release();
        }
        if (row) row(values);
    }
    rows->release_iterator(it);
    rows->release();
    data->release();
    return count;
}

}  // namespace tolv::bench
