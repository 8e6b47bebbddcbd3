// Raw reads through the communication library's GetData object: get and
// walk, with each value printed as Net-SNMP's tools print it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "reading/snmp_options.h"

namespace tolv::tool {

struct RawValue {
    std::string oid;    // numeric, with a leading dot
    std::string type;   // Net-SNMP's name: INTEGER, STRING, Hex-STRING, OID, Timeticks, ...
    std::string value;  // the value as Net-SNMP prints it after the type
    // As received: the BER tag, and the octets of a text, an IpAddress or
    // Opaque, the arcs of an OID, a number in decimal.
    std::uint8_t tag = 0;
    std::string received;
};

// Throws ToolError on failure ("Timeout: No Response from ...").
std::vector<RawValue> raw_get(const std::string& address, const std::vector<std::string>& oids,
                              const SnmpOptions& options);
// A walk of each subtree in turn. A walk that ends on an error after some
// rows returns them, with the error's code in *unfinished (0 for a
// complete walk); a subtree the printer lacks has no rows.
std::vector<RawValue> raw_walk(const std::string& address, const std::vector<std::string>& roots,
                               const SnmpOptions& options, std::int32_t* unfinished);

// "OID = TYPE: value", as snmpget -On prints it.
std::string net_snmp_line(const RawValue& value);

// The texts of a printer's system group as it sent them, read in one
// exchange (empty where the printer has none); throws ToolError when it
// does not answer.
struct SystemGroup {
    std::string description;  // sysDescr.0
    std::string name;         // sysName.0
    std::string location;     // sysLocation.0
};
SystemGroup read_system_group(const std::string& address, const SnmpOptions& options);

// The printer's sysObjectID.0 as text.
std::string sys_object_id(const std::string& address, const SnmpOptions& options);

}  // namespace tolv::tool
