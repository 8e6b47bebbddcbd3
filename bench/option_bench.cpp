// One refresh_options of the option object against the simulated printer,
// beside the same requests made with GetData directly, in alternating
// rounds:
//   option   CJOVLumoNXAIOOption::refresh_options (two Gets, five walks,
//            two Gets, as the option pass reads them)
//   GetData  the same Gets and walks, each through a new GetData object,
//            with the values read out of the answers
// Both sides make the same exchanges (counted by the request-id counter and
// asserted equal) and read a sysName of the same length (asserted).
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
#include "getdata_road.h"
#include "plugin/plugin_usm.h"
#include "tolvprobe/option.h"

namespace {
using tolv::bench::cpu_seconds;
using tolv::bench::measure;
using tolv::bench::median;
using tolv::bench::Pass;
using tolv::bench::exchanges_since;
using tolv::bench::get_text;
using tolv::bench::walk;
using P = IPmcNetworkAddress;

// The requests of one refresh, by hand; returns the length of sysName.
int getdata_pass(const char* address) {
    const std::string name = get_text(address, "1.3.6.1.2.1.1.5", true);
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
    return static_cast<int>(name.size());
}

// One refresh_options; returns the length of the sysName it stored.
int option_pass(CJOVLumoNXAIOOption& option) {
    if (option.refresh_options() != 0) std::fprintf(stderr, "refresh failed\n");
    const char* name = nullptr;
    option.get_option("SysName", &name, 0);
    return static_cast<int>(std::strlen(name));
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
        const Pass a = measure(&mark, 20, [&] { return option_pass(option); });
        const Pass b = measure(&mark, 20, [&] { return getdata_pass(address); });
        if (a.exchanges != b.exchanges || a.records != b.records || a.records == 0) {
            std::fprintf(stderr, "the two sides differ: %d vs %d exchanges, sysName of %d vs %d characters\n",
                         a.exchanges, b.exchanges, a.records, b.records);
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
