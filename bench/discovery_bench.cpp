// Discovery at campus scale through the scripted network: N distinct
// printers answer one broadcast. Two sides, in alternating rounds, over the
// same N datagrams:
//   discovery  the plug-in's discovery (CJOVDeviceFinder: the broadcast
//              collection with its duplicate check, the model check and
//              the found list)
//   bare       the least any collection must do: receive each datagram
//              from the same socket layer and decode it into new objects
// Both see the same answers (the counts are asserted). Reported: CPU per
// answer of each side at 1,000 and 10,000 responders, the ratio, and how
// the discovery's cost per answer grows from 1,000 to 10,000.
//
//   discovery_bench [ROUNDS]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "agent_double.h"
#include "cpu_time.h"
#include "fake_network.h"
#include "plugin/device_finder.h"
#include "plugin/plugin_usm.h"
#include "snmp/packet_buffer.h"
#include "snmp/pdu.h"
#include "snmp/target.h"
#include "snmp/translator.h"
#include "snmp/translator_registry.h"
#include "transport/datagram_socket.h"

namespace {
using namespace tolv;
using namespace tolv::testing;
using tolv::bench::cpu_seconds;
using tolv::bench::median;

constexpr const char* kModel = "1.3.6.1.4.1.32473.1.1.2.1.3.7.86.84.45.81.84.53.56.1";

// One answer per responder 10.x.y.z: sysObjectID.0 of the model.
std::vector<Datagram> answers(int responders) {
    Request request;
    request.version = 0;
    request.community = "public";
    request.type = 0;
    request.request_id = 1;
    Answer answer;
    answer.bindings = {{"1.3.6.1.2.1.1.2.0", kModel}};
    answer.tag = 6;
    const Bytes bytes = response_to(request, answer);
    std::vector<Datagram> out;
    for (int i = 0; i < responders; ++i) {
        out.push_back({"10." + std::to_string(1 + i / 65536) + "." + std::to_string(i / 256 % 256) + "." +
                           std::to_string(i % 256),
                       161, bytes});
    }
    return out;
}

void queue(FakeNetwork& network, const std::vector<Datagram>& datagrams) {
    for (const Datagram& d : datagrams) network.arrive(d.host, d.port, d.bytes);
}

double discovery(const std::vector<Datagram>& datagrams, int* found) {
    FakeNetwork network;
    queue(network, datagrams);
    plugin::CJOVPluginUSM usm;
    usm.set_settings(0, JOVUSMSettings{});
    plugin::CJOVDeviceFinder finder;
    const double start = cpu_seconds();
    finder.start(IPmcNetworkAddress::IPv4, "255.255.255.255", &usm, 1000, 0, 0);
    finder.collect(plugin::supported_devices(), found);
    return cpu_seconds() - start;
}

double bare(const std::vector<Datagram>& datagrams, int* decoded) {
    FakeNetwork network;
    queue(network, datagrams);
    DataGramSocket* socket = nullptr;
    pmc_create_datagram_socket(IPmcNetworkAddress::IPv4, &socket);
    std::vector<std::uint8_t> buffer(65536);
    *decoded = 0;
    const double start = cpu_seconds();
    for (;;) {
        std::int32_t received = 0;
        IPmcNetworkAddress* from = nullptr;
        if (socket->receive(buffer.data(), static_cast<std::uint32_t>(buffer.size()), 1000, &received, &from) != 0) {
            break;
        }
        CPmsPacketBuffer packet;
        packet.attach(buffer.data(), static_cast<std::uint32_t>(received), pms_buffer_owner::kCaller);
        IPmsSnmpTarget* target = pms_create_target(pms_security_model::kCommunity, nullptr);
        IPmsPdu* pdu = pms_create_pdu(nullptr);
        if (pms_get_translator_registry()->decode(&packet, pdu, target, pms_translate_type::kCommunity) == 0) {
            ++*decoded;
        }
        packet.detach(nullptr);
        pdu->release();
        target->release();
        from->release();
    }
    const double seconds = cpu_seconds() - start;
    socket->release();
    return seconds;
}
}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    std::printf("discovery: CJOVDeviceFinder start + collect; bare: receive and decode each datagram "
                "(same answers, counts asserted)\n");
    double per_answer_at[2] = {};
    const int sizes[2] = {1000, 10000};
    for (int s = 0; s < 2; ++s) {
        const std::vector<Datagram> datagrams = answers(sizes[s]);
        std::vector<double> ours, floor, ratios;
        for (int round = 0; round < rounds; ++round) {
            // Each side runs long enough for CPU time's ticks of a few milliseconds.
            const int repeats = 200000 / sizes[s];
            int found = 0;
            int decoded = 0;
            double a = 0;
            double b = 0;
            for (int r = 0; r < repeats; ++r) a += discovery(datagrams, &found) / sizes[s] / repeats;
            for (int r = 0; r < repeats; ++r) b += bare(datagrams, &decoded) / sizes[s] / repeats;
            if (found != sizes[s] || decoded != sizes[s]) {
                std::fprintf(stderr, "%d responders: the discovery kept %d, the bare loop decoded %d\n", sizes[s],
                             found, decoded);
                return 1;
            }
            ours.push_back(a);
            floor.push_back(b);
            ratios.push_back(a / b);
        }
        per_answer_at[s] = median(ours);
        std::printf("%5d responders: discovery %.2f us, bare %.2f us per answer, ratio %.2f (goal <= 3)\n", sizes[s],
                    median(ours) * 1e6, median(floor) * 1e6, median(ratios));
    }
    std::printf("cost per answer at 10,000 / at 1,000: %.2f (goal <= 1.5)\n", per_answer_at[1] / per_answer_at[0]);
    return 0;
}
