// Prints what the protocol availability check answers on this host (run in
// the namespaces of availability.sh): "IPv4=1 IPv6=0 IPX=0".
#include <cstdio>

#include "transport/protocol_availability.h"

int main() {
    using P = IPmcNetworkAddress;
    bool answers[3] = {};
    const P::EProtocol protocols[3] = {P::IPv4, P::IPv6, P::IPX};
    for (int i = 0; i < 3; ++i) {
        if (pmc_protocol_available(protocols[i], &answers[i]) != 0) return 2;
    }
    std::printf("IPv4=%d IPv6=%d IPX=%d\n", answers[0], answers[1], answers[2]);
    return 0;
}
