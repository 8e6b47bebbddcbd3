// Walks a 1000-row table on the agent three ways and reports the client's
// CPU time (user + sys) per exchange:
//   GetData   the library's walk (one GetNextRequest per row)
//   snmpwalk  Net-SNMP's tool, run as a child (snmpwalk -v1), its steady
//             cost per exchange: the walk minus a one-exchange walk
//   floor     what the operating system must do per exchange when every
//             exchange has its own socket: socket, bind, send the same
//             request bytes, receive the answer, close
//   floor+wait the same with a poll before the receive: the least an
//             exchange with a time-out needs (a blocking receive cannot
//             time out)
// Rounds of GetData and floor alternate, so that a noisy machine's drift
// cancels out; every ratio is the median of the per-round ratios.
//
//   walk_bench ADDRESS PORT [ROUNDS]
//   walk_bench ADDRESS PORT --walks N   N GetData walks only (for callgrind); prints the exchanges
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "snmp/packet_buffer.h"
#include "snmp/pdu.h"
#include "snmp/target.h"
#include "snmp/translator_registry.h"
#include "snmp/value_factory.h"
#include "tolvcomm/get_data.h"
#include "cpu_time.h"

namespace {
using tolv::bench::cpu_seconds;
using tolv::bench::median;
constexpr const char* kColumn = "1.3.6.1.4.1.46712.20.1.1";
constexpr const char* kCommunity = "bench";

// User time alone of the last GetData walk and floor loop, per exchange.
double last_user_ours = 0;
double last_user_floor = 0;

// CPU per exchange of one GetData walk; *exchanges receives their number.
double getdata_walk(const char* address, std::uint16_t port, int* exchanges) {
    const double start = cpu_seconds(RUSAGE_SELF);
    const double user_start = cpu_seconds(RUSAGE_SELF, true, false);
    IPmcGetData* data = pmc_create_get_data(nullptr);
    data->set_community(kCommunity);
    data->init(address, IPmcNetworkAddress::IPv4, port, 0, nullptr, 0, 0, 0, nullptr, nullptr, nullptr, 3000, 1, 0);
    data->add_oid_string(kColumn, false);
    IPmcPtrList<IPmsPdu>* rows = pms_create_pdu_list(nullptr);
    if (data->get_data(rows, kColumn) != 0) std::fprintf(stderr, "walk failed\n");
    *exchanges = static_cast<int>(rows->get_count()) + 1;  // the last answer lies outside
    rows->release();
    data->release();
    last_user_ours = (cpu_seconds(RUSAGE_SELF, true, false) - user_start) / *exchanges;
    return (cpu_seconds(RUSAGE_SELF) - start) / *exchanges;
}

// The bytes of the first GetNextRequest of the walk.
std::vector<std::uint8_t> first_request() {
    IPmsPdu* pdu = pms_create_pdu(nullptr);
    pdu->set_type(pms_pdu_type::kGetNextRequest);
    pdu->set_request_id(1);
    pdu->add(pms_create_oid_from_text(kColumn, nullptr), nullptr);
    IPmsCommunity* target = pms_create_community_target(nullptr);
    target->set_version(0);
    target->set_community(kCommunity);
    target->set_max_size(1400);
    IPmsPacketBuffer* buffer = pms_create_packet_buffer(nullptr);
    pms_get_translator_registry()->encode(pdu, target, buffer, nullptr);
    std::vector<std::uint8_t> bytes(buffer->cur(), buffer->data() + buffer->size());
    buffer->release();
    target->release();
    pdu->release();
    return bytes;
}

double floor_loop(const char* address, std::uint16_t port, int exchanges, const std::vector<std::uint8_t>& request,
                  bool with_wait) {
    sockaddr_in agent{};
    agent.sin_family = AF_INET;
    agent.sin_port = htons(port);
    inet_pton(AF_INET, address, &agent.sin_addr);
    std::vector<std::uint8_t> answer(65535);
    const double start = cpu_seconds(RUSAGE_SELF);
    const double user_start = cpu_seconds(RUSAGE_SELF, true, false);
    for (int i = 0; i < exchanges; ++i) {
        const int fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in any{};
        any.sin_family = AF_INET;
        bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any);
        sendto(fd, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&agent), sizeof agent);
        if (with_wait) {  // what an exchange that can time out needs at least
            pollfd readable{fd, POLLIN, 0};
            poll(&readable, 1, 3000);
        }
        recv(fd, answer.data(), answer.size(), 0);
        close(fd);
    }
    last_user_floor = (cpu_seconds(RUSAGE_SELF, true, false) - user_start) / exchanges;
    return (cpu_seconds(RUSAGE_SELF) - start) / exchanges;
}

// The CPU of one snmpwalk -v1 of `root` (a child process, start included).
double snmpwalk_cpu(const char* address, std::uint16_t port, const char* root) {
    const std::string target = std::string(address) + ":" + std::to_string(port);
    const double start = cpu_seconds(RUSAGE_CHILDREN);
    const pid_t child = fork();
    if (child == 0) {
        std::freopen("/dev/null", "w", stdout);
        execlp("snmpwalk", "snmpwalk", "-v1", "-c", kCommunity, "-On", "-CI", "-m", "", "-M", "/nonexistent",
               target.c_str(), root, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return cpu_seconds(RUSAGE_CHILDREN) - start;
}

// snmpwalk's steady cost per exchange: the whole walk minus a walk of one
// exchange (a one-row subtree), so that its process start drops out.
double snmpwalk_per_exchange(const char* address, std::uint16_t port, int exchanges) {
    const std::string one_row = std::string(kColumn) + ".1";
    const double whole = snmpwalk_cpu(address, port, kColumn);
    const double start_only = snmpwalk_cpu(address, port, one_row.c_str());
    return (whole - start_only) / (exchanges - 1);
}

// For callgrind (--toggle-collect='*measured_walks*'): `walks` GetData walks
// and nothing else; returns the exchanges of one.
__attribute__((noinline)) int measured_walks(const char* address, std::uint16_t port, int walks) {
    int exchanges = 0;
    for (int i = 0; i < walks; ++i) getdata_walk(address, port, &exchanges);
    return exchanges;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: walk_bench ADDRESS PORT [ROUNDS | --walks N]\n");
        return 2;
    }
    if (argc > 4 && std::string(argv[3]) == "--walks") {
        const int walks = std::atoi(argv[4]);
        const int exchanges = measured_walks(argv[1], static_cast<std::uint16_t>(std::atoi(argv[2])), walks);
        std::printf("%d\n", exchanges * walks);
        return 0;
    }
    const char* address = argv[1];
    const auto port = static_cast<std::uint16_t>(std::atoi(argv[2]));
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
    const std::vector<std::uint8_t> request = first_request();
    std::vector<double> ours, floors, waits, walks, ratios, wait_ratios, walk_ratios, ours_user, floor_user;
    int exchanges = 0;
    for (int round = 0; round < rounds; ++round) {
        ours.push_back(getdata_walk(address, port, &exchanges));
        ours_user.push_back(last_user_ours);
        floors.push_back(floor_loop(address, port, exchanges, request, false));
        floor_user.push_back(last_user_floor);
        waits.push_back(floor_loop(address, port, exchanges, request, true));
        walks.push_back(snmpwalk_per_exchange(address, port, exchanges));
        ratios.push_back(ours.back() / floors.back());
        wait_ratios.push_back(ours.back() / waits.back());
        walk_ratios.push_back(ours.back() / walks.back());
    }
    std::printf("GetData: the library's walk; floor+wait: socket, bind, sendto, poll, recvfrom, close per exchange\n");
    std::printf("(what a client with a time-out must do); snmpwalk: its steady cost per exchange (whole walk\n");
    std::printf("minus a one-exchange walk, so its process start drops out)\n");
    std::printf("exchanges per walk: %d, rounds: %d (medians; ratios are medians of per-round ratios)\n", exchanges,
                rounds);
    std::printf("client CPU per exchange (user + sys):\n");
    std::printf("  GetData    %7.2f us (user %.2f)\n", median(ours) * 1e6, median(ours_user) * 1e6);
    std::printf("  floor+wait %7.2f us\n", median(waits) * 1e6);
    std::printf("  floor      %7.2f us (user %.2f; no poll)\n", median(floors) * 1e6, median(floor_user) * 1e6);
    std::printf("  snmpwalk   %7.2f us\n", median(walks) * 1e6);
    std::printf("ratios: GetData / floor+wait %.3f (goal <= 1.10), GetData / floor %.3f, GetData / snmpwalk %.3f\n",
                median(wait_ratios), median(ratios), median(walk_ratios));
    return 0;
}
