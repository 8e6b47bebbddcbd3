// SNMPv3 discovery: a probe to a broadcast or multicast address collects
// the engines that answer; the caller's request then goes to each of them,
// kEnginesAtOnce at a time and at most kMaxEnginesAsked, all within one
// deadline, so that silent, slow or spoofed engines cannot hold the call
// for long.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "session/deadline.h"
#include "session/netsnmp_library.h"
#include "tolvcomm/pdu.h"
#include "tolvcomm/result_codes.h"
#include "tolvcomm/target.h"

namespace tolv::v3 {

inline constexpr std::size_t kEnginesAtOnce = 32;
inline constexpr std::size_t kMaxEnginesAsked = 256;
// A discovery ends within this many times (retries + 1) x time-out: one
// for the probe and one for each kEnginesAtOnce engines it may ask.
inline constexpr std::uint64_t kDiscoveryWaits = 1 + kMaxEnginesAsked / kEnginesAtOnce;

// The deadline of a discovery for the target that starts now: its
// exchanges end by it, one time-out before kDiscoveryWaits x (retries + 1)
// x time-out have passed, which leaves that time for the sessions to close
// and the answers to be collected.
Deadline discovery_deadline(const IPmsSnmpTarget* target);

// The engines one discovery found: one USM target (address and engine ID)
// per answering address, in the order they answered.
struct Discovery {
    Discovery() = default;
    Discovery(const Discovery&) = delete;
    Discovery& operator=(const Discovery&) = delete;
    ~Discovery() {
        for (IPmsSnmpTarget* engine : engines) engine->release();
    }
    void* session = nullptr;                 // the library session the probe went out on
    netsnmp::LibraryUse* library = nullptr;  // paused while waiting for answers
    std::vector<IPmsSnmpTarget*> engines;
};

// Collects one USM target per engine that answers a probe sent to the
// target's (broadcast) address.
std::int32_t get_engine_id_broad_cast(IPmsSnmpTarget* target, Discovery* discovery);

// An engine that cannot be asked (its answer unreadable, the user refused,
// nothing received or no answer in time) is left out; any other failure
// ends the discovery.
bool skips_engine(std::int32_t result);

// The request to one engine found by a discovery, and its outcome.
struct EngineAsk {
    IPmsSnmpTarget* target = nullptr;
    IPmsPdu* request = nullptr;
    std::int32_t result = kOk;
    void release() {
        if (target != nullptr) target->release();
        if (request != nullptr) request->release();
        target = nullptr;
        request = nullptr;
    }
};

// The discovery's target and request, addressed to the engine found; an
// engine that cannot be asked for want of memory is left out (no request).
std::int32_t prepare_ask(const IPmsPdu* pdu, const IPmsSnmpTarget* target, const IPmsSnmpTarget* engine,
                         EngineAsk* ask);

// Runs `ask` once for every element of `asks`, kEnginesAtOnce at a time,
// each on a thread of its own (on the calling thread when no thread can be
// had), and returns when all are done. Once `deadline` has passed no more
// are started: those left get kErrTimeout, and their number is returned.
std::size_t ask_engines(std::vector<EngineAsk>& asks, const std::function<void(EngineAsk&)>& ask,
                        const Deadline& deadline = Deadline::never());

}  // namespace tolv::v3
