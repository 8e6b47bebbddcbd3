/*
 * Builds a Net-SNMP transport whose send, receive, close and address-format hooks go through a
 * DataGramSocket and a cloned destination address, both kept in a zeroed TransportState that hangs
 * off the transport's data. create_transport fills in the transport and its state; after that the
 * library drives the hooks. receive_datagram also records the engine ID in the header of each
 * datagram, which engine_id_of_last_message hands back. socket_of and engine_id_of_last_message
 * accept only transports whose close hook is close_transport, so a transport made elsewhere yields
 * null or empty.
 */
#include "session/netsnmp_transport.h"

// clang-format off
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
// clang-format on

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "snmp/v3_engine_id.h"
#include "tolvcomm/result_codes.h"
#include "transport/datagram_socket.h"

namespace tolv::netsnmp {
namespace {
// Used only when both the destination's port and the fallback port are 0.
constexpr std::uint16_t kSnmpPort = 161;
// 65535 less the 8-byte UDP header and the 20-byte IPv4 header; given to the library as the
// transport's largest message.
constexpr std::size_t kMaxUdpPayload = 65507;
constexpr std::size_t kMaxSenderText = 80;      // "[" IPv6 text with scope "]:" port
constexpr std::size_t kMaxEngineIdLength = 32;  // an snmpEngineID is 5 to 32 bytes

// Kept in the transport's data, which the library frees with free(): plain
// memory holding our two objects, released by close_transport.
struct TransportState {
    // Released and nulled by close_transport, so a second close releases nothing.
    DataGramSocket* socket;
    // A clone owned by this state; every datagram goes to it, whatever address the library passes
    // to send.
    IPmcNetworkAddress* destination;
    // The engine ID in the header of the last message received (length 0
    // when it had none that could be read).
    std::uint8_t last_engine_id[kMaxEngineIdLength];
    std::size_t last_engine_id_length;
};

// Null when the transport carries no data; every hook checks for that.
TransportState* state_of(netsnmp_transport* transport) { return static_cast<TransportState*>(transport->data); }

// Uses malloc because the library frees the text with free(). Text longer than the buffer is cut
// short by snprintf, still NUL-terminated.
char* sender_text(const IPmcNetworkAddress* address) {
    char* text = static_cast<char*>(std::malloc(kMaxSenderText));
    if (text != nullptr) std::snprintf(text, kMaxSenderText, "[%s]:%u", address->text(), address->port());
    return text;
}

// Returns the full length on success and -1 on any failure, since the socket reports only a code.
// The library's address arguments are ignored because the destination is fixed.
int send_datagram(netsnmp_transport* transport, const void* data, int length, void**, int*) {
    TransportState* state = state_of(transport);
    if (state == nullptr || state->socket == nullptr || length < 0) return -1;
    return state->socket->send(data, static_cast<std::uint32_t>(length), state->destination) == kOk ? length : -1;
}

// Called when the socket is readable (the session has polled it); the
// sender goes along with the message as its text, freed by the library.
int receive_datagram(netsnmp_transport* transport, void* buffer, int capacity, void** sender, int* sender_length) {
    TransportState* state = state_of(transport);
    if (state == nullptr || state->socket == nullptr || capacity < 0) return -1;
    std::int32_t received = 0;
    IPmcNetworkAddress* from = nullptr;
    if (state->socket->receive_waiting(buffer, static_cast<std::uint32_t>(capacity), &received, &from) != kOk) {
        return -1;
    }
    // The engine ID is read before the library sees the message, so it is there even when the
    // library later refuses it.
    if (!ber::read_v3_engine_id(static_cast<const std::uint8_t*>(buffer), static_cast<std::size_t>(received),
                                state->last_engine_id, kMaxEngineIdLength, &state->last_engine_id_length)) {
        // Cleared so that a message without a readable engine ID never reports the previous
        // message's ID.
        state->last_engine_id_length = 0;
    }
    char* text = sender_text(from);
    // The address object is done with once its text exists. The text alone travels to the library.
    from->release();
    if (text == nullptr) return -1;
    *sender = text;
    *sender_length = static_cast<int>(std::strlen(text) + 1);
    // The length counts the terminating NUL, and the byte count returned is that of the datagram.
    return received;
}

// Copies the sender text from receive_datagram when the library passes it. Otherwise it formats
// the destination, or gives "[]:0" when there is none. The result is heap memory for the library
// to free.
char* format_address(netsnmp_transport* transport, const void* data, int length) {
    if (data != nullptr && length > 0) return strndup(static_cast<const char*>(data), static_cast<std::size_t>(length));
    TransportState* state = state_of(transport);
    return state != nullptr && state->destination != nullptr ? sender_text(state->destination) : strdup("[]:0");
}

// Releases the two objects but not the state itself, which the library frees along with the
// transport. The descriptor is set to -1 because the socket has gone.
int close_transport(netsnmp_transport* transport) {
    if (TransportState* state = state_of(transport); state != nullptr) {
        if (state->socket != nullptr) state->socket->release();
        if (state->destination != nullptr) state->destination->release();
        state->socket = nullptr;
        state->destination = nullptr;
    }
    transport->sock = -1;
    return 0;
}

// The transport domains (RFC 3419 / the SNMPv2 transport mappings) that
// name the kind of socket to the library.
constexpr oid kUdpDomain[] = {1, 3, 6, 1, 6, 1, 1};
constexpr oid kUdpIpv6Domain[] = {1, 3, 6, 1, 2, 1, 100, 1, 2};
constexpr oid kIpxDomain[] = {1, 3, 6, 1, 6, 1, 5};

// The length comes from the array's size, so kUdpDomain gives 7 and kUdpIpv6Domain gives 9.
template <std::size_t N>
const oid* domain(const oid (&arcs)[N], int* length) {
    *length = static_cast<int>(N);
    return arcs;
}

// IPv4 and any protocol not listed fall back to the UDP domain.
const oid* domain_of(IPmcNetworkAddress::EProtocol protocol, int* length) {
    switch (protocol) {
        case IPmcNetworkAddress::IPv6: return domain(kUdpIpv6Domain, length);
        case IPmcNetworkAddress::IPX: return domain(kIpxDomain, length);
        default: return domain(kUdpDomain, length);
    }
}
}  // namespace

// Both blocks are calloc'd, so the state's pointers stay null until they are set and the cleanup
// below can test them. Port fallback: a destination port of 0 with fallback 0 becomes 161; with
// fallback 1161 it becomes 1161. The socket's local port is 0.
netsnmp_transport* create_transport(const IPmcNetworkAddress* destination, std::uint16_t fallback_port,
                                    std::int32_t* result) {
    auto* transport = static_cast<netsnmp_transport*>(std::calloc(1, sizeof(netsnmp_transport)));
    auto* state = static_cast<TransportState*>(std::calloc(1, sizeof(TransportState)));
    std::int32_t code = transport != nullptr && state != nullptr ? kOk : kErrNoMemory;
    if (code == kOk) code = destination->clone(&state->destination);
    if (code == kOk && state->destination->port() == 0) {
        state->destination->set_port(fallback_port != 0 ? fallback_port : kSnmpPort);
    }
    if (code == kOk) code = pmc_create_datagram_socket(destination->protocol(), 0, &state->socket);
    // On any failure both blocks and any clone are freed and only the code is returned.
    if (code != kOk) {
        if (state != nullptr && state->destination != nullptr) state->destination->release();
        std::free(state);
        std::free(transport);
        *result = code;
        return nullptr;
    }
    transport->domain = domain_of(destination->protocol(), &transport->domain_length);
    // The socket's own handle becomes the descriptor the session polls before the library reads.
    transport->sock = static_cast<int>(state->socket->handle());
    transport->data = state;
    transport->data_length = sizeof(TransportState);
    transport->msgMaxSize = kMaxUdpPayload;
    transport->f_send = send_datagram;
    transport->f_recv = receive_datagram;
    transport->f_close = close_transport;
    transport->f_fmtaddr = format_address;
    *result = kOk;
    return transport;
}

namespace {
// Checks the close hook to tell this file's transports from others whose data is not a
// TransportState.
TransportState* own_state_of(netsnmp_transport* transport) {
    return transport != nullptr && transport->f_close == close_transport ? state_of(transport) : nullptr;
}
}  // namespace

DataGramSocket* socket_of(netsnmp_transport* transport) {
    TransportState* state = own_state_of(transport);
    return state != nullptr ? state->socket : nullptr;
}

std::string engine_id_of_last_message(netsnmp_transport* transport) {
    const TransportState* state = own_state_of(transport);
    if (state == nullptr) return {};
    return std::string(reinterpret_cast<const char*>(state->last_engine_id), state->last_engine_id_length);
}

}  // namespace tolv::netsnmp
