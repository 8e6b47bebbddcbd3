// RequestSession's broadcast collection: one request to a broadcast or
// multicast address, one packet for each device that answers within the
// time-out, over as many tries as the target's retries say.
#include <cstring>
#include <new>
#include <string>
#include <unordered_set>

#include "log/module_logger.h"
#include "platform/kernel.h"
#include "session/request_session.h"
#include "snmp/packet.h"
#include "snmp/pdu.h"
#include "snmp/target.h"
#include "snmp/translator.h"
#include "snmp/translator_registry.h"
#include "tolvcomm/result_codes.h"
#include "transport/datagram_socket.h"

using namespace tolv;
using tolv::log::snmp_logger;

namespace {
constexpr const char kName[] = "RequestSession::send_broad_cast_sync";

// Failures of single datagrams in a row after which the socket itself is
// taken to be broken and the collection ends.
constexpr int kMaxFailuresInARow = 8;

// IPv4 and IPv6 answers are all taken; an IPX broadcast takes answers from
// its own network only, unless it went to network 00000000.
bool acceptable(const IPmcNetworkAddress* destination, const IPmcNetworkAddress* sender) {
    const IPmcNetworkAddress::EProtocol protocol = destination->protocol();
    if (protocol == IPmcNetworkAddress::IPv4 || protocol == IPmcNetworkAddress::IPv6) return true;
    const char* network = destination->text();
    return std::strncmp(network, "00000000", 8) == 0 || std::strncmp(network, sender->text(), 8) == 0;
}

// The senders already collected. Senders are numeric texts straight from
// the socket, always with their port, so two senders are equal exactly when
// protocol, text and port are: one hash look-up per answer, however many
// devices answered before.
class KnownSenders {
public:
    // 1 when known, 0 when not, -3 without memory to tell.
    std::int32_t contains(const IPmcNetworkAddress* sender) const noexcept {
        try {
            return keys_.count(key_of(sender)) != 0 ? 1 : 0;
        } catch (const std::bad_alloc&) {
            return kErrNoMemory;
        }
    }
    std::int32_t add(const IPmcNetworkAddress* sender) noexcept {
        try {
            keys_.insert(key_of(sender));
            return kOk;
        } catch (const std::bad_alloc&) {
            return kErrNoMemory;
        }
    }

private:
    static std::string key_of(const IPmcNetworkAddress* sender) {
        std::string key = std::to_string(sender->protocol()) + "/" + std::to_string(sender->port()) + "/";
        return key + sender->text();
    }
    std::unordered_set<std::string> keys_;
};
}  // namespace

std::int32_t RequestSession::send_broad_cast_sync(IPmsSnmpPacket* packet, IPmsSnmpPacketList** out) {
    if (packet == nullptr) return kErrBadArgument;
    return with_packet_parts(
        packet, [this, out](IPmsPdu* pdu, IPmsSnmpTarget* target) { return send_broad_cast_sync(pdu, target, out); });
}

std::int32_t RequestSession::add_answer(IPmsSnmpTarget* request_target, IPmsPacketBuffer* datagram,
                                        IPmcNetworkAddress* sender, IPmsSnmpPacketList* list) {
    std::int32_t code = kOk;
    IPmsSnmpTarget* target = pms_create_target(request_target->get_security_model(), &code);
    IPmsPdu* pdu = target ? pms_create_pdu(&code) : nullptr;
    IPmsSnmpPacket* packet = pdu ? pms_create_packet(&code) : nullptr;
    if (packet != nullptr) {
        packet->set_pdu(pdu);
        packet->set_target(target);
        code = pms_get_translator_registry()->decode(datagram, pdu, target, pms_translate_type::kCommunity);
        if (code == kOk) code = target->set_address(sender);
        if (code == kOk && (code = list->add_tail(packet)) == kOk) return kOk;
        packet->release();
        return code;
    }
    if (pdu != nullptr) pdu->release();
    if (target != nullptr) target->release();
    return code;
}

std::int32_t RequestSession::send_broad_cast_sync(IPmsPdu* pdu, IPmsSnmpTarget* target, IPmsSnmpPacketList** out) {
    tolv::log::TraceScope trace(snmp_logger(), kName);
    if (pdu == nullptr || target == nullptr || out == nullptr || target->get_address() == nullptr) {
        return kErrBadArgument;
    }
    if (const std::int32_t code = open_socket(target); code != kOk) return code;
    if (const std::int32_t code = socket_->set_broadcast(true); code != kOk) return code;
    CPmsPacketBuffer request;
    std::uint32_t encoded = 0;
    if (const std::int32_t code = encode(pdu, target, &request, &encoded); code != kOk) return code;
    std::int32_t result = kOk;
    IPmsSnmpPacketList* list = pms_create_packet_list(&result);
    if (list == nullptr) return result;

    IPmcNetworkAddress* destination = target->get_address();
    const std::int32_t timeout = target->get_timeout();
    const std::int32_t retries = target->get_retries();
    snmp_logger().log(log_level::kInfo, "broad cast: timeout= %d, retries=%d, destination=%s", timeout, retries,
                      destination->text());
    int failures_in_a_row = 0;
    KnownSenders known;
    for (std::uint32_t attempt = 0; attempt < static_cast<std::uint32_t>(retries) + 1; ++attempt) {
        snmp_logger().log(log_level::kDebug, "broad cast: try %d.", attempt);
        if (result = socket_->send(request.cur(), request.remaining(), destination); result != kOk) break;
        std::int32_t remaining = timeout;
        std::uint32_t tick = platform::tick_count();
        while (remaining > 0) {
            CPmsPacketBuffer datagram;
            IPmcNetworkAddress* sender = nullptr;
            result = receive(remaining, &datagram, &sender);
            if (result == kErrTimeout || result == kErrNoMemory) break;  // out of memory ends the collection
            if (result != kOk) {
                // One device's datagram that cannot be read is dropped; only a
                // socket that keeps failing ends the collection.
                if (++failures_in_a_row >= kMaxFailuresInARow) break;
                snmp_logger().log(log_level::kDebug, "broad cast: datagram dropped. error=%d.", result);
                result = kOk;
            } else {
                failures_in_a_row = 0;
                const std::int32_t known_before = acceptable(destination, sender) ? known.contains(sender) : 1;
                if (known_before == 0) {
                    snmp_logger().log(log_level::kDebug, "broad cast: receive from new address:%s", sender->text());
                    // An answer that cannot be decoded is dropped: the sender is
                    // not remembered and the collection goes on. Out of memory
                    // is not the answer's fault: it ends the collection.
                    result = add_answer(target, &datagram, sender, list);
                    if (result == kOk) {
                        result = known.add(sender);
                    } else if (result != kErrNoMemory) {
                        snmp_logger().log(log_level::kDebug, "broad cast: answer dropped. error=%d.", result);
                        result = kOk;
                    }
                } else if (known_before == kErrNoMemory) {
                    result = kErrNoMemory;
                }
                sender->release();
                datagram.detach(nullptr);
                if (result == kErrNoMemory) break;
            }
            const std::uint32_t now = platform::tick_count();
            remaining -= static_cast<std::int32_t>(now - tick);
            tick = now;
        }
        if (result != kOk && result != kErrTimeout) break;
    }
    if (result != kOk && result != kErrTimeout) {
        snmp_logger().log(log_level::kError, "broad cast: error=%d.", result);
        list->release();
        return result;
    }
    *out = list;
    return kOk;
}
