/*
 * Sends a PDU to a target over a socket of the session's own and waits for the answer whose
 * request ID matches, resending according to the target's timeout and retries. send_sync opens a
 * fresh socket and calls exchange. exchange calls send_and_receive, which encodes, sends and reads
 * datagrams. When the request or its answer is too big, it reports how many fragments to make;
 * exchange then has fragment_pdu split the bindings and fragment_process exchange each fragment,
 * recursing through exchange, and merge the answers back into the PDU. read_answer decodes into
 * scratch objects and copies the header, community, version and bindings into the caller's objects
 * only when the whole answer is accepted.
 */
#include "session/request_session.h"

#include <cstring>

#include "common/result.h"
#include "log/module_logger.h"
#include "platform/kernel.h"
#include "session/request_id.h"
#include "snmp/packet_buffer.h"
#include "snmp/pdu.h"
#include "snmp/target.h"
#include "snmp/translator.h"
#include "snmp/translator_registry.h"
#include "tolvcomm/result_codes.h"
#include "transport/datagram_socket.h"

using namespace tolv;
using tolv::log::snmp_logger;

namespace {
// The SNMP error-status tooBig.
constexpr std::int32_t kErrorStatusTooBig = 1;

// Rounds the quotient up: ceiling(10, 3) is 4.
std::uint32_t ceiling(std::uint32_t a, std::uint32_t b) { return (a + b - 1) / b; }

// Releases what it holds at the end of a scope.
template <class T>
struct Releasing {
    T* object = nullptr;
    ~Releasing() {
        if (object != nullptr) object->release();
    }
};
}  // namespace

RequestSession::~RequestSession() {
    if (socket_ != nullptr) socket_->release();
}

// Any socket left from an earlier call is released first, so each call sends from a new socket of
// the target address's protocol.
std::int32_t RequestSession::open_socket(IPmsSnmpTarget* target) {
    if (socket_ != nullptr) {
        socket_->release();
        socket_ = nullptr;
    }
    const IPmcNetworkAddress* address = target->get_address();
    return pmc_create_datagram_socket(address->protocol(), target->get_port(), &socket_);
}

// Each call opens its own socket before the exchange. A failure to open returns that code without
// sending.
std::int32_t RequestSession::send_sync(IPmsPdu* pdu, IPmsSnmpTarget* target) {
    if (pdu == nullptr || target == nullptr || target->get_address() == nullptr) return kErrBadArgument;
    if (const std::int32_t code = open_socket(target); code != kOk) return code;
    return exchange(pdu, target);
}

std::int32_t RequestSession::send_sync(IPmsSnmpPacket* packet) {
    if (packet == nullptr) return kErrBadArgument;
    return with_packet_parts(packet, [this](IPmsPdu* pdu, IPmsSnmpTarget* target) { return send_sync(pdu, target); });
}

// The fragments come back through exchange, so a fragment that is still too big is split again.
std::int32_t RequestSession::exchange(IPmsPdu* pdu, IPmsSnmpTarget* target) {
    std::uint32_t fragments = 0;
    const std::int32_t result = send_and_receive(pdu, target, &fragments);
    // A GetBulkRequest is not split: its answer interleaves the columns row
    // by row, and halves would ask the same rows twice. Its sender asks for
    // fewer rows instead.
    if (pdu->get_type() == pms_pdu_type::kGetBulkRequest) return result;
    return fragments != 0 ? fragment_process(pdu, target, fragments) : result;
}

// Each encoding takes a new request ID. Answers to an earlier encoding then fail the ID check and
// count as foreign.
std::int32_t RequestSession::encode(IPmsPdu* pdu, IPmsSnmpTarget* target, IPmsPacketBuffer* buffer,
                                    std::uint32_t* encoded) {
    pdu->set_request_id(next_request_id());
    return pms_get_translator_registry()->encode(pdu, target, buffer, encoded);
}

std::int32_t RequestSession::receive(std::int32_t timeout_ms, IPmsPacketBuffer* packet, IPmcNetworkAddress** from) {
    // The thread's buffer: a session runs one exchange at a time on its thread.
    auto* buffer = static_cast<std::uint8_t*>(thread_receive_buffer(kReceiveCapacity));
    if (buffer == nullptr) return kErrNoMemory;
    std::int32_t received = 0;
    const std::int32_t code = socket_->receive(buffer, kReceiveCapacity, timeout_ms, &received, from);
    if (code != kOk) return code;
    // Decoded in place: the buffer is not touched again before the next receive.
    packet->attach(buffer, static_cast<std::uint32_t>(received), pms_buffer_owner::kCaller);
    return kOk;
}

// Called with *fragments at 0. It is set only with kErrRequestTooLarge or kErrTooBig, and exchange
// splits only then.
std::int32_t RequestSession::send_and_receive(IPmsPdu* pdu, IPmsSnmpTarget* target, std::uint32_t* fragments) {
    IPmcNetworkAddress* destination = target->get_address();
    CPmsPacketBuffer request;
    std::uint32_t encoded = 0;
    std::int32_t result = encode(pdu, target, &request, &encoded);
    // Here `encoded` counts the bindings that fitted. For example, 10 bindings of which 3 fitted
    // give ceiling(10, 3) = 4 fragments. 5 bindings of which none fitted give 5 fragments of one
    // binding each. 1 binding of which none fitted gives 2, which fragment_pdu cannot fill.
    if (result == kErrRequestTooLarge) {
        const IPmsVarBindList* bindings = pdu->get_bindings();
        const std::uint32_t count = bindings ? bindings->get_count() : 0;
        // Not even one binding fitted: one per request, and a single one
        // that still does not fit ends in -212.
        *fragments = count == encoded ? 2 : encoded == 0 ? (count > 2 ? count : 2) : ceiling(count, encoded);
        return result;
    }
    if (result != kOk) return result;
    const std::uint32_t length = request.remaining();
    const auto max_size = static_cast<std::uint32_t>(target->get_max_size());
    // A maximum size of 0 means no limit. A 1500-byte request to a target allowing 484 gives
    // ceiling(1500, 484) = 4 fragments.
    if (max_size != 0 && length > max_size) {
        *fragments = ceiling(length, max_size);
        return kErrRequestTooLarge;
    }

    const std::int32_t timeout = target->get_timeout();
    const std::int32_t retries = target->get_retries();
    // Every exchange passes here: the lines are formatted only for a log that takes them.
    log::ModuleLogger& logger = snmp_logger();
    const bool debug = logger.enabled(log_level::kDebug);
    if (logger.enabled(log_level::kInfo)) {
        logger.log(log_level::kInfo, "_send_and_receive(): timeout= %d, retries=%d", timeout, retries);
    }
    IPmcNetworkAddress* answered_by = nullptr;
    result = kOk;
    bool ended = false;
    // Retries 2 means up to 3 sends of the same encoded request with the same request ID.
    for (std::uint32_t attempt = 0; !ended && attempt < static_cast<std::uint32_t>(retries) + 1; ++attempt) {
        if (debug) {
            logger.log(log_level::kDebug, "_send_and_receive(): try %d, destination=%s", attempt, destination->text());
        }
        // A failed send ends all attempts with the socket's code.
        if (result = socket_->send(request.cur(), length, destination); result != kOk) break;
        // The timeout covers the whole attempt. Time spent on foreign datagrams comes off it
        // rather than starting it again. With a timeout of 1000 ms and a foreign datagram after
        // 300 ms, the next receive waits about 700 ms.
        std::int32_t remaining = timeout;
        std::uint32_t tick = platform::tick_count();
        while (remaining > 0) {
            CPmsPacketBuffer datagram;
            IPmcNetworkAddress* sender = nullptr;
            result = receive(remaining, &datagram, &sender);
            // A timeout only moves on to the next attempt. If it comes on the last attempt,
            // kErrTimeout is the result.
            if (result == kErrTimeout) {
                snmp_logger().log(log_level::kError, "_send_and_receive(): receive timeout.");
                datagram.detach(nullptr);
                break;
            }
            // Any other receive error ends every attempt.
            if (result != kOk) {
                snmp_logger().log(log_level::kError, "_send_and_receive(): error=%d.", result);
                datagram.detach(nullptr);
                ended = true;
                break;
            }
            if (debug) logger.log(log_level::kDebug, "_send_and_receive(): receive from %s", destination->text());
            // A foreign or undecodable datagram leaves `ended` false, so waiting goes on within
            // the same attempt.
            result = read_answer(&datagram, pdu, target);
            if (result == kErrTooBig) {
                snmp_logger().log(log_level::kDebug, "_send_and_receive(): receive packet is too big.");
                ended = true;
            } else if (result == kErrNoMemory) {
                ended = true;
            } else if (result == kOk) {
                ended = true;
                // The sender of the accepted answer is kept past the loop. Every other sender is
                // released at once.
                answered_by = sender;
            }
            datagram.detach(nullptr);
            if (sender != answered_by) sender->release();
            if (ended) break;
            const std::uint32_t now = platform::tick_count();
            remaining -= static_cast<std::int32_t>(now - tick);
            tick = now;
        }
    }
    // The target takes the address that actually answered.
    if (result == kOk && answered_by != nullptr) result = target->set_address(answered_by);
    if (answered_by != nullptr) answered_by->release();
    // An answer with tooBig splits the request into halves.
    if (result == kErrTooBig) *fragments = 2;
    return result;
}

std::int32_t RequestSession::read_answer(IPmsPacketBuffer* datagram, IPmsPdu* pdu, IPmsSnmpTarget* target) {
    // The whole datagram is decoded at once, into scratch objects: a message
    // refused half-way (a bad value after a huge community, say) must leave
    // no trace in the caller's PDU and target, or every later request would
    // carry it. Only a datagram that does not decode is read again, header
    // first, to tell a broken answer from a foreign message.
    std::int32_t code = kOk;
    IPmsPdu* answer = pms_create_pdu(&code);
    if (answer == nullptr) return code;
    IPmsSnmpTarget* scratch = pms_create_target(target->get_security_model(), &code);
    if (scratch == nullptr) {
        answer->release();
        return code;
    }
    code = pms_get_translator_registry()->decode(datagram, answer, scratch, pms_translate_type::kCommunity);
    if (code == kOk) {
        code = check_decoded_answer(pdu, answer, scratch);
    } else if (code != kErrNoMemory) {
        code = check_received_raw_packet(pdu, target, datagram);
        if (code == kOk) code = kErrDecode;  // it answers us, but does not read
    }
    // Header, community, version and bindings are copied in that order. The first failure skips
    // the rest.
    if (code == kOk) code = pdu->copy_header(answer);
    if (code == kOk) {
        void* from = nullptr;
        void* to = nullptr;
        // The community is compared only when both targets expose one.
        if (scratch->query_interface(pms_target_id::kCommunity, &from) == kOk &&
            target->query_interface(pms_target_id::kCommunity, &to) == kOk && from != nullptr && to != nullptr) {
            // The answer names the community asked with, as a rule: kept as it is then.
            const char* answered = static_cast<IPmsCommunity*>(from)->get_community();
            const char* asked = static_cast<IPmsCommunity*>(to)->get_community();
            if (answered == nullptr || asked == nullptr || std::strcmp(answered, asked) != 0) {
                code = static_cast<IPmsCommunity*>(to)->set_community(answered);
            }
        }
    }
    if (code == kOk) {
        // The target takes the version the agent answered with.
        target->set_version(scratch->get_version());
        pdu->set_bindings(answer->take_bindings());
    }
    scratch->release();
    answer->release();
    return code;
}

// A matching answer with error-status tooBig becomes kErrTooBig, so send_and_receive asks for two
// fragments.
std::int32_t RequestSession::check_decoded_answer(const IPmsPdu* pdu, const IPmsPdu* answer,
                                                  const IPmsSnmpTarget* answer_target) {
    // An SNMPv1 trap has no request-id: it answers nothing.
    if (answer->get_type() == pms_pdu_type::kTrap && answer_target->get_version() == pms_version::kV1) {
        return kErrForeignAnswer;
    }
    if (answer->get_request_id() == pdu->get_request_id()) {
        return answer->get_error_status() == kErrorStatusTooBig ? kErrTooBig : kOk;
    }
    log_foreign_request_id(pdu->get_request_id(), answer->get_request_id());
    return kErrForeignAnswer;
}

void RequestSession::log_foreign_request_id(std::int32_t sent, std::int32_t received) {
    snmp_logger().log(log_level::kDebug,
                      "[RequestSession::check_received_raw_packet] request id not match. sended "
                      "packet[%ud]:received packet[%ud].",
                      static_cast<unsigned>(sent), static_cast<unsigned>(received));
}

// Reads only the header's error status and request ID. The target is not used.
std::int32_t RequestSession::check_received_raw_packet(IPmsPdu* pdu, IPmsSnmpTarget*, IPmsPacketBuffer* packet) {
    std::int32_t error_status = 0;
    std::int32_t request_id = 0;
    const std::int32_t peeked =
        pms_get_translator_registry()->peek_header(packet, &error_status, &request_id, pms_translate_type::kCommunity);
    if (peeked == kErrNoMemory) return peeked;  // not the datagram's fault
    if (peeked != kOk) return kErrForeignAnswer;  // unreadable: not an answer to us
    if (request_id == pdu->get_request_id()) return error_status == kErrorStatusTooBig ? kErrTooBig : kOk;
    log_foreign_request_id(pdu->get_request_id(), request_id);
    return kErrForeignAnswer;
}

// The bindings are shared out as evenly as possible, with the first ones taking the extra. For
// example, 10 bindings in 4 fragments give per 2, rest 2, so sizes 3, 3, 2, 2. When there are more
// fragments than bindings, per is 0: the bindings go back untouched and kErrCannotSplit is
// returned.
std::int32_t RequestSession::fragment_pdu(IPmsPdu* pdu, std::uint32_t fragments, IPmcPtrList<IPmsPdu>** out) {
    std::int32_t code = kOk;
    IPmcPtrList<IPmsPdu>* list = pms_create_pdu_list(&code);
    if (list == nullptr) return code;
    IPmsVarBindList* taken = pdu->take_bindings();
    const std::uint32_t count = taken ? taken->get_count() : 0;
    const std::uint32_t per = count / fragments;
    const std::uint32_t rest = count % fragments;
    if (per == 0) {
        pdu->set_bindings(taken);
        snmp_logger().log(log_level::kError, "[RequestSession::fragment_pdu] can't fragment the packet[%d] any more.",
                          pdu->get_request_id());
        list->release();
        return kErrCannotSplit;
    }
    IPmsPdu* unlisted = nullptr;  // a fragment the list could not take
    for (std::uint32_t i = 0; i < fragments && code == kOk; ++i) {
        IPmsPdu* fragment = pdu->clone(&code);  // the header only: the PDU has no bindings now
        if (fragment == nullptr) break;
        // Takes the next bindings off the front, so the fragments keep the original order.
        IPmsVarBindList* part = taken->split_front(i < rest ? per + 1 : per, &code);
        if (part == nullptr) {
            fragment->release();
            break;
        }
        fragment->set_bindings(part);
        if (code = list->add_tail(fragment); code != kOk) unlisted = fragment;
    }
    if (code != kOk) {
        // Give back what was split off, in order, before leaving: the listed
        // fragments, the one the list could not take, then the rest.
        for (IPmcPtrListIterator* it = list->create_iterator(nullptr); it != nullptr;) {
            IPmsPdu* fragment = list->get_at(it);
            if (fragment == nullptr) {
                list->release_iterator(it);
                break;
            }
            while (IPmsVarBind* binding = fragment->pop_front()) pdu->append(binding);
            list->next(it);
        }
        if (unlisted != nullptr) {
            while (IPmsVarBind* binding = unlisted->pop_front()) pdu->append(binding);
            unlisted->release();
        }
        while (IPmsVarBind* binding = taken->pop_front()) pdu->append(binding);
        taken->release();
        list->release();
        return code;
    }
    // The emptied list goes back to the PDU, so the fragments now hold all of its bindings.
    pdu->set_bindings(taken);
    // A binding left over means the split did not share them all out, and it is reported as
    // kErrPlatform.
    if (taken->get_count() != 0) {
        snmp_logger().log(log_level::kError, "[RequestSession::fragment_pdu] vb size of a fragmented packet is zero.");
        list->release();
        return kErrPlatform;
    }
    *out = list;
    return kOk;
}

// Each fragment is exchanged in turn, and the first failure returns at once.
std::int32_t RequestSession::fragment_process(IPmsPdu* pdu, IPmsSnmpTarget* target, std::uint32_t fragments) {
    IPmcPtrList<IPmsPdu>* list = nullptr;
    if (const std::int32_t code = fragment_pdu(pdu, fragments, &list); code != kOk) return code;
    Releasing<IPmcPtrList<IPmsPdu>> owned{list};
    snmp_logger().log(log_level::kInfo, "[RequestSession::fragment_process] packet[%d] is fragmented to %d.",
                      pdu->get_request_id(), static_cast<int>(fragments));
    std::int32_t code = kOk;
    Releasing<IPmcPtrListIterator> it{list->create_iterator(&code)};
    if (it.object == nullptr) return code;
    for (IPmsPdu* fragment = list->get_at(it.object); fragment != nullptr; fragment = list->get_at(list->next(it.object))) {
        if (code = exchange(fragment, target); code != kOk) return code;
    }
    // Merge the answers in order; an error's index counts the bindings of
    // the fragments before it.
    list->reset_iterator(it.object);
    // The merged PDU takes its type from the first fragment's answer, and starts with no error.
    pdu->set_type(list->get_at(it.object)->get_type());
    pdu->set_error_status(0);
    pdu->set_error_index(0);
    std::int32_t before = 0;
    for (IPmsPdu* fragment = list->get_at(it.object); fragment != nullptr; fragment = list->get_at(list->next(it.object))) {
        // The first fragment reporting an error wins. Suppose fragments of 3 and 3 bindings, and
        // the second reports index 2: the merged index is 2 + 3 = 5.
        if (pdu->get_error_status() == 0 && fragment->get_error_status() != 0) {
            pdu->set_error_status(fragment->get_error_status());
            pdu->set_error_index(fragment->get_error_index() + before);
        }
        while (IPmsVarBind* binding = fragment->pop_front()) {
            // A binding the PDU could not take is released here before returning.
            if (code = pdu->append(binding); code != kOk) {
                binding->release();
                return code;
            }
            ++before;
        }
    }
    return kOk;
}

// The session is returned with *result set to kOk, or null with kErrNoMemory.
IPmsSession* pms_create_request_session(std::int32_t* result) {
    auto* session = create<RequestSession>();
    if (session == nullptr) return fail<IPmsSession>(result, kErrNoMemory);
    set_result(result, kOk);
    return session;
}
