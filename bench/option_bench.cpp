// One refresh_options of the option object against the simulated printer,
// beside the same requests made with GetData directly, in alternating
// rounds:
//   option   CJOVLumoNXAIOOption::refresh_options (two Gets, five walks,
//            two Gets, as the option pass reads them)
//   GetData  the same Gets and walks, each through a new GetData object,
//            with the values read out of the answers
// Both sides make the same exchanges (counted by the request-id counter and
// asserted equal) and read the same sysName (asserted).
// Reported: exchanges per refresh and client CPU (user + sys) per exchange,
// medians of the rounds, and the median of the per-round ratios.
//
//   option_bench ADDRESS [ROUNDS]
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cpu_time.h"
#include "plugin/plugin_usm.h"
#include "session/request_id.h"
#include "tolvcomm/get_data.h"
#include "tolvcomm/ptr_list.h"
#include "tolvprobe/option.h"

namespace {
using tolv::bench::cpu_seconds;
using tolv::bench::median;
using P = IPmcNetworkAddress;

struct Pass {
    double cpu = 0;
    int exchanges = 0;
    std::string sys_name;
};

// Exchanges since the last call (each exchange takes one request-id; the
// probe takes one too).
int exchanges_since(std::int32_t* mark) {
    const std::int32_t now = tolv::next_request_id();
    const int count = now - *mark - 1;
    *mark = now;
    return count;
}

IPmcGetData* prepared(const char* address) {
    IPmcGetData* data = pmc_create_get_data(nullptr);
    data->init(address, P::IPv4, 161, 0, nullptr, 0, 0, 0, nullptr, nullptr, nullptr, 3000, 1, 0);
    return data;
}

std::string get_text(const char* address, const char* oid, bool instance) {
    IPmcGetData* data = prepared(address);
    data->add_oid_string(oid, instance);
    char text[256] = "";
    data->get_text(text, sizeof text);
    data->release();
    return text;
}

void walk(const char* address, std::vector<const char*> columns) {
    IPmcGetData* data = prepared(address);
    for (const char* column : columns) data->add_oid_string(column, false);
    IPmcPtrList<IPmsPdu>* rows = pms_create_pdu_list(nullptr);
    data->get_data(rows, columns.front());
    // Read every value of every row, as the option object does.
    IPmcPtrListIterator* it = rows->create_iterator(nullptr);
    for (IPmsPdu* row; (row = rows->get_at(it)) != nullptr; rows->next(it)) {
        while (IPmsVarBind* binding = row->pop_front()) {
            std::int32_t code = 0;
            if (IPmcByteString* text = binding->get_value()->to_text(&code)) text->release();
            binding->release();
        }
    }
    rows->release_iterator(it);
    rows->release();
    data->release();
}

Pass getdata_pass(const char* address, std::int32_t* mark) {
    Pass pass;
    const double start = cpu_seconds();
    pass.sys_name = get_text(address, "1.3.6.1.2.1.1.5", true);
    get_text(address, "1.3.6.1.2.1.1.6", true);
    walk(address, {"1.3.6.1.2.1.25.3.2.1.1", "1.3.6.1.2.1.25.3.2.1.3", "1.3.6.1.2.1.25.3.2.1.5"});
    walk(address, {"1.3.6.1.2.1.43.8.2.1.2", "1.3.6.1.2.1.43.8.2.1.3", "1.3.6.1.2.1.43.8.2.1.6",
                                "1.3.6.1.2.1.43.8.2.1.7", "1.3.6.1.2.1.43.8.2.1.8", "1.3.6.1.2.1.43.8.2.1.9",
                                "1.3.6.1.2.1.43.8.2.1.10", "1.3.6.1.2.1.43.8.2.1.13", "1.3.6.1.2.1.43.8.2.1.15",
                                "1.3.6.1.2.1.43.8.2.1.18", "1.3.6.1.2.1.43.8.2.1.21"});
    walk(address, {"1.3.6.1.2.1.43.9.2.1.2", "1.3.6.1.2.1.43.9.2.1.7", "1.3.6.1.2.1.43.9.2.1.9",
                                "1.3.6.1.2.1.43.9.2.1.24"});
    get_text(address, "1.3.6.1.2.1.25.2.2", true);
    walk(address, {"1.3.6.1.2.1.25.2.3.1.1", "1.3.6.1.2.1.25.2.3.1.2"});
    walk(address, {"1.3.6.1.2.1.43.13.4.1.9"});
    get_text(address, "1.3.6.1.4.1.46712.8.64.4.2.1.7.10.19159104", false);
    pass.cpu = cpu_seconds() - start;
    pass.exchanges = exchanges_since(mark);
    return pass;
}

Pass option_pass(CJOVLumoNXAIOOption& option, std::int32_t* mark) {
    Pass pass;
    const double start = cpu_seconds();
    if (option.refresh_options() != 0) std::fprintf(stderr, "refresh failed\n");
    pass.cpu = cpu_seconds() - start;
    pass.exchanges = exchanges_since(mark);
    const char* name = nullptr;
    option.get_option("SysName", &name, 0);
    pass.sys_name = name;
    return pass;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: option_bench ADDRESS [ROUNDS]\n");
        return 2;
    }
    const char* address = argv[1];
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 21;
    tolv::plugin::CJOVPluginUSM usm;
    usm.set_settings(0, JOVUSMSettings{});
    CJOVLumoNXAIOOption option;
    if (option.Init(P::IPv4, address, &usm, 3000, 1, 0) != 0) {
        std::fprintf(stderr, "cannot bind the printer at %s\n", address);
        return 1;
    }
    std::int32_t mark = tolv::next_request_id();
    std::vector<double> ours, theirs, ratios;
    int exchanges = 0;
    for (int round = 0; round < rounds; ++round) {
        const Pass a = option_pass(option, &mark);
        const Pass b = getdata_pass(address, &mark);
        if (a.exchanges != b.exchanges || a.sys_name != b.sys_name || a.sys_name.empty()) {
            std::fprintf(stderr, "the two sides differ: %d vs %d exchanges, \"%s\" vs \"%s\"\n", a.exchanges,
                         b.exchanges, a.sys_name.c_str(), b.sys_name.c_str());
            return 1;
        }
        exchanges = a.exchanges;
        ours.push_back(a.cpu / a.exchanges);
        theirs.push_back(b.cpu / b.exchanges);
        ratios.push_back(ours.back() / theirs.back());
    }
    std::printf("option: refresh_options; GetData: the same Gets and walks by hand (same exchanges, asserted)\n");
    std::printf("exchanges per refresh: %d, rounds: %d (medians)\n", exchanges, rounds);
    std::printf("client CPU per exchange (user + sys):\n");
    std::printf("  option   %7.2f us\n", median(ours) * 1e6);
    std::printf("  GetData  %7.2f us\n", median(theirs) * 1e6);
    std::printf("ratio option / GetData: %.3f (goal <= 1.10)\n", median(ratios));
    return 0;
}
