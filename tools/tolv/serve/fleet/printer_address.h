// The one text of a printer's address in the fleet and the HTTP API.
// Addresses are compared as texts, so each printer must have one: "FE80::1"
// and "fe80::1" are one printer, and forms that the resolver would also
// take ("2130706434", "0177.0.0.2" for 127.0.0.2 and 127.0.0.127) are
// refused rather than guessed at.
//
//   "127.0.0.2"              -> "127.0.0.2"
//   "2001:DB8:0:0::20"       -> "2001:db8::20"
//   "FE80::0001%eth0"        -> "fe80::1%eth0"   (the zone as given)
//   "::ffff:127.0.0.2"       -> "127.0.0.2"      (IPv4-mapped: sent as IPv4, so one printer)
//   "2130706434", "127.1", "0177.0.0.2", "printer.example"   refused
#pragma once

#include <string>

namespace tolv::tool {

// The canonical text of an IPv4 address in dotted-quad form or an IPv6
// address (with an optional %zone); throws ToolError ("bad address ...")
// for any other text.
std::string canonical_address(const std::string& text);

// The IPv4 text of an IPv4-mapped IPv6 address ("::ffff:192.0.2.7" ->
// "192.0.2.7"), any other text as it is: a client's address as a server on
// "::" sees an IPv4 client, in the log and the throttles.
std::string folded_address(const std::string& text);

// False for an address that reaches more than one host, or none: the
// unspecified address, IPv4's "this network" and limited broadcast,
// multicast. A printer's address names one host.
bool names_one_host(const std::string& address);

// canonical_address, refusing also an address that does not name one host
// ("bad address ...: not the address of one printer"): what a fleet lists
// and what the server reads on request.
std::string printer_address(const std::string& text);

}  // namespace tolv::tool
