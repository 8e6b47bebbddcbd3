// A Net-SNMP transport over a DataGramSocket: the library sends, receives
// and closes through our socket layer, so SNMPv3 traffic takes the same
// sockets (and the same socket library) as SNMPv1 and SNMPv2c.
#pragma once

#include <cstdint>
#include <string>

#include "tolvcomm/network_address.h"

struct netsnmp_transport_s;
class DataGramSocket;

namespace tolv::netsnmp {

// A transport sending to `destination` (copied; its port 0 means
// `fallback_port`, and 161 when that is 0 too) from a socket on any local
// port. Its sender text, as the library's format function gives it, is
// "[host]:port". Null with *result set when the socket cannot be made. The
// library owns the transport once it is given to a session; closing the
// session closes the socket.
netsnmp_transport_s* create_transport(const IPmcNetworkAddress* destination, std::uint16_t fallback_port,
                                      std::int32_t* result);

// The socket under a transport made by create_transport.
DataGramSocket* socket_of(netsnmp_transport_s* transport);

// The authoritative engine ID in the header of the last SNMPv3 message the
// transport received, also of one the library then refused; empty when
// there was none.
std::string engine_id_of_last_message(netsnmp_transport_s* transport);

}  // namespace tolv::netsnmp
