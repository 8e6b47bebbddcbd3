// SNMPv3 engines on loopback that answer the engine-ID probe and never a
// request: what a discovery meets when spoofed answers, or engines that
// will not talk to its user, answer its probe. Each engine is a UDP socket
// on an address of its own in 127.77.0.0/16. A probe sent to the hub's
// address is answered at once by every engine, as a broadcast would be; a
// probe sent to an engine is answered by that engine after `delay`.
//
//     ProbeOnlyEngines engines(256, std::chrono::milliseconds(50));
//     target->set_address(... engines.hub_address(), engines.hub_port() ...);
//     ... a discovery ...
//     EXPECT_GT(engines.requests(), 0u);
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace tolv::testing {

class ProbeOnlyEngines {
public:
    ProbeOnlyEngines(std::size_t engines, std::chrono::milliseconds delay);
    ~ProbeOnlyEngines();  // stops answering and closes every socket
    ProbeOnlyEngines(const ProbeOnlyEngines&) = delete;
    ProbeOnlyEngines& operator=(const ProbeOnlyEngines&) = delete;

    // Whether every socket could be bound (the test should skip otherwise).
    bool ready() const { return ready_; }
    const char* hub_address() const { return "127.77.0.1"; }
    std::uint16_t hub_port() const { return hub_port_; }
    // The messages received that were not probes: the requests ignored.
    std::size_t requests() const { return requests_.load(); }

private:
    struct Pending;
    void serve();

    int hub_ = -1;
    std::uint16_t hub_port_ = 0;
    std::vector<int> engines_;
    std::chrono::milliseconds delay_;
    bool ready_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<std::size_t> requests_{0};
    std::thread server_;
};

}  // namespace tolv::testing
