/*
 * Runs a loopback SNMPv3 responder on its own thread that answers only discovery probes. The
 * constructor binds a hub socket and one socket per engine, then starts serve, which polls them
 * all. Each readable datagram is parsed by read_probe through next; a probe gets a Report built by
 * report from tlv and join. The Report is queued as a Pending with its due time and sent from the
 * engine's own socket once due. Anything that does not parse as a probe only raises the request
 * count. The destructor stops and joins the thread before closing the sockets it polls.
 */
#include "probe_only_engines.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <initializer_list>
#include <string>

namespace tolv::testing {

namespace {
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

// The hub's answers leave in groups of this many a millisecond apart, so
// that the prober's socket buffer holds them all.
constexpr std::size_t kAnswersPerMillisecond = 32;

// One BER element: its tag and the range of its content.
struct Element {
    std::uint8_t tag = 0;
    const std::uint8_t* begin = nullptr;
    const std::uint8_t* end = nullptr;
};

// Reads the next element of [*at, end) and moves *at past it.
bool next(const std::uint8_t** at, const std::uint8_t* end, Element* element) {
    const std::uint8_t* p = *at;
    if (end - p < 2) return false;
    element->tag = *p++;
    std::size_t length = *p++;
    // A length octet with the top bit set counts the length octets that follow, one to four,
    // big-endian: 0x81 0xC8 gives 200 and 0x82 0x01 0x2C gives 300. 0x80 and more than four octets
    // are refused.
    if ((length & 0x80) != 0) {
        const std::size_t octets = length & 0x7F;
        if (octets == 0 || octets > 4 || static_cast<std::size_t>(end - p) < octets) return false;
        length = 0;
        for (std::size_t i = 0; i < octets; ++i) length = (length << 8) | *p++;
    }
    // Content running past end fails, so begin and end never point outside the input.
    if (static_cast<std::size_t>(end - p) < length) return false;
    element->begin = p;
    element->end = p + length;
    *at = p + length;
    return true;
}

// What an answer to a probe repeats: the message's and the PDU's IDs.
struct Probe {
    Bytes message_id;
    Bytes request_id;
};

// A probe is a message from the empty user with its scoped PDU in clear;
// a request names its user (and is encrypted for authPriv).
bool read_probe(const std::uint8_t* data, std::size_t size, Probe* probe) {
    const std::uint8_t* at = data;
    Element message, part, header, security, parameters, scoped, pdu;
    // The message must hold, in order, a version INTEGER, a header SEQUENCE, security parameters
    // in an OCTET STRING and a scoped PDU SEQUENCE. An encrypted scoped PDU is not a SEQUENCE, so
    // it is not read as a probe.
    if (!next(&at, data + size, &message) || message.tag != 0x30) return false;
    at = message.begin;
    if (!next(&at, message.end, &part) || part.tag != 0x02) return false;  // version
    if (!next(&at, message.end, &header) || header.tag != 0x30) return false;
    if (!next(&at, message.end, &security) || security.tag != 0x04) return false;
    if (!next(&at, message.end, &scoped) || scoped.tag != 0x30) return false;

    at = header.begin;
    if (!next(&at, header.end, &part) || part.tag != 0x02) return false;
    // The raw content bytes of the message ID are kept so that the Report repeats them unchanged.
    probe->message_id.assign(part.begin, part.end);

    at = security.begin;
    if (!next(&at, security.end, &parameters) || parameters.tag != 0x30) return false;
    at = parameters.begin;
    for (int field = 0; field < 4; ++field) {  // engine ID, boots, time, user
        if (!next(&at, parameters.end, &part)) return false;
    }
    // After the loop, part is the fourth field, the user name. Only an empty OCTET STRING makes a
    // probe, so a message naming a user counts as a request.
    if (part.tag != 0x04 || part.begin != part.end) return false;

    at = scoped.begin;
    for (int field = 0; field < 3; ++field) {  // context engine ID and name, the PDU
        // The third element is taken as the PDU whatever its tag; its first INTEGER is the request
        // ID.
        if (!next(&at, scoped.end, &pdu)) return false;
    }
    at = pdu.begin;
    if (!next(&at, pdu.end, &part) || part.tag != 0x02) return false;
    probe->request_id.assign(part.begin, part.end);
    return true;
}

Bytes tlv(std::uint8_t tag, const Bytes& content) {
    Bytes out{tag};
    // Shortest definite length up to 0xFFFF: one octet below 0x80, 0x81 plus one octet up to 0xFF,
    // otherwise 0x82 plus two. For example, 300 bytes give 0x82 0x01 0x2C.
    if (content.size() >= 0x100) {
        out.push_back(0x82);
        out.push_back(static_cast<std::uint8_t>(content.size() >> 8));
    } else if (content.size() >= 0x80) {
        out.push_back(0x81);
    }
    out.push_back(static_cast<std::uint8_t>(content.size()));
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// The Report every engine answers a probe with: usmStatsUnknownEngineIDs,
// from the engine `engine_id`, in boots 1 at time 100, without security.
Bytes report(const Probe& probe, const Bytes& engine_id) {
    const Bytes empty;
    // The probe's message ID, the largest message 65507, no flags, the USM.
    const Bytes header = tlv(
        0x30, join({tlv(0x02, probe.message_id), tlv(0x02, {0x00, 0xFF, 0xE3}), tlv(0x04, {0x00}), tlv(0x02, {0x03})}));
    // The engine's ID, boots 1 and time 100, then empty user, authentication and privacy
    // parameters, as a SEQUENCE wrapped in an OCTET STRING.
    const Bytes security = tlv(0x04, tlv(0x30, join({tlv(0x04, engine_id), tlv(0x02, {1}), tlv(0x02, {100}),
                                                     tlv(0x04, empty), tlv(0x04, empty), tlv(0x04, empty)})));
    const Bytes unknown_engine_ids = tlv(0x06, {0x2B, 6, 1, 6, 3, 15, 1, 1, 4, 0});
    // One binding: the counter OID with a Counter32 (0x41) of 1, placed in the binding list below.
    const Bytes binding = tlv(0x30, join({unknown_engine_ids, tlv(0x41, {1})}));
    // A Report PDU (0xA8) repeating the probe's request ID, with error status and index 0.
    const Bytes pdu =
        tlv(0xA8, join({tlv(0x02, probe.request_id), tlv(0x02, {0}), tlv(0x02, {0}), tlv(0x30, binding)}));
    const Bytes scoped = tlv(0x30, join({tlv(0x04, engine_id), tlv(0x04, empty), pdu}));
    return tlv(0x30, join({tlv(0x02, {3}), header, security, scoped}));
}

Bytes engine_id(std::size_t engine) {
    Bytes id{0x80, 0x00, 0x1F, 0x88, 0x04};  // an enterprise's engine ID in text form
    // Engine n always gets the suffix probe-only-n, so a hub answer and a direct answer from the
    // same engine carry the same ID.
    const std::string text = "probe-only-" + std::to_string(engine);
    id.insert(id.end(), text.begin(), text.end());
    return id;
}

// A UDP socket bound to the address, any port; -1 when it cannot be had.
int bound_socket(const std::string& address) {
    const int handle = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (handle < 0) return -1;
    // The port stays 0, so bind picks a free one. A failed parse or bind closes the handle before
    // returning -1.
    sockaddr_in local{};
    local.sin_family = AF_INET;
    if (::inet_pton(AF_INET, address.c_str(), &local.sin_addr) != 1 ||
        ::bind(handle, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        ::close(handle);
        return -1;
    }
    return handle;
}
}  // namespace

// The sending socket fixes the answer's source address as that engine's; to is the prober's
// address.
struct ProbeOnlyEngines::Pending {
    Clock::time_point when;
    int from;
    sockaddr_in to;
    Bytes bytes;
};

ProbeOnlyEngines::ProbeOnlyEngines(std::size_t engines, std::chrono::milliseconds delay) : delay_(delay) {
    hub_ = bound_socket(hub_address());
    sockaddr_in local{};
    socklen_t length = sizeof local;
    // The hub's port is read back because it was bound to port 0.
    if (hub_ < 0 || ::getsockname(hub_, reinterpret_cast<sockaddr*>(&local), &length) != 0) return;
    hub_port_ = ntohs(local.sin_port);
    for (std::size_t i = 0; i < engines; ++i) {
        const std::string address = "127.77." + std::to_string(1 + i / 250) + "." + std::to_string(1 + i % 250);
        const int handle = bound_socket(address);
        // On the first failure the constructor returns with ready_ false and no thread. Sockets
        // already opened stay in hub_ and engines_ for the destructor to close.
        if (handle < 0) return;
        engines_.push_back(handle);
    }
    ready_ = true;
    // The thread starts only once engines_ is complete, because serve reads it without a lock.
    server_ = std::thread([this] { serve(); });
}

ProbeOnlyEngines::~ProbeOnlyEngines() {
    // The thread sees stop_ within one poll wait of at most 10 ms. Joining first keeps the
    // descriptors open while poll and sendto may still use them.
    stop_ = true;
    if (server_.joinable()) server_.join();
    for (const int handle : engines_) ::close(handle);
    if (hub_ >= 0) ::close(hub_);
}

void ProbeOnlyEngines::serve() {
    // watched[0] is the hub and watched[k] is engine k - 1; that offset picks the engine ID below.
    std::vector<pollfd> watched{{hub_, POLLIN, 0}};
    for (const int handle : engines_) watched.push_back({handle, POLLIN, 0});
    std::vector<Pending> pending;
    while (!stop_) {
        const Clock::time_point now = Clock::now();
        // The send loop and remove_if test against the same now. Exactly the answers sent are
        // dropped, and one falling due in between waits for the next pass.
        auto due = [&](const Pending& answer) { return answer.when <= now; };
        for (const Pending& answer : pending) {
            if (!due(answer)) continue;
            ::sendto(answer.from, answer.bytes.data(), answer.bytes.size(), 0,
                     reinterpret_cast<const sockaddr*>(&answer.to), sizeof answer.to);
        }
        pending.erase(std::remove_if(pending.begin(), pending.end(), due), pending.end());

        // Waits for the earliest pending answer, rounded up and capped at 10 ms: 2.3 ms gives 3
        // and an overdue answer gives 0.
        int wait_ms = 10;
        for (const Pending& answer : pending) {
            const auto until = std::chrono::ceil<std::chrono::milliseconds>(answer.when - now).count();
            wait_ms = std::clamp<int>(static_cast<int>(until), 0, wait_ms);
        }
        // A time-out or a failed poll just goes round again to send whatever is due.
        if (::poll(watched.data(), watched.size(), wait_ms) <= 0) continue;
        for (std::size_t at = 0; at < watched.size(); ++at) {
            if ((watched[at].revents & POLLIN) == 0) continue;
            std::uint8_t data[2048];
            sockaddr_in sender{};
            socklen_t length = sizeof sender;
            // MSG_DONTWAIT keeps the loop from blocking on a socket that has no datagram left. A
            // datagram longer than 2048 bytes is cut short.
            const ssize_t size = ::recvfrom(watched[at].fd, data, sizeof data, MSG_DONTWAIT,
                                            reinterpret_cast<sockaddr*>(&sender), &length);
            Probe probe;
            if (size <= 0) continue;
            if (!read_probe(data, static_cast<std::size_t>(size), &probe)) {
                ++requests_;
                continue;
            }
            const Clock::time_point received = Clock::now();
            if (at == 0) {  // the hub: every engine answers, at once
                for (std::size_t engine = 0; engine < engines_.size(); ++engine) {
                    // Hub answers leave in groups of 32 per millisecond. With 256 engines, engines
                    // 0 to 31 answer at once and 224 to 255 answer 7 ms later, each from its own
                    // socket.
                    const auto group = std::chrono::milliseconds(engine / kAnswersPerMillisecond);
                    pending.push_back({received + group, engines_[engine], sender, report(probe, engine_id(engine))});
                }
            } else {
                pending.push_back({received + delay_, watched[at].fd, sender, report(probe, engine_id(at - 1))});
            }
        }
    }
}

}  // namespace tolv::testing
