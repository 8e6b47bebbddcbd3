// tolv walk --record: what a printer answers, written as an .snmprec file
// that snmpsimd (sim/agent.sh) serves back. Each value keeps its type and
// its octets exactly as received; the lines are in OID order.
#pragma once

#include <string>
#include <vector>

#include "reading/raw_values.h"

namespace tolv::tool {

// The subtrees a recording holds when no OID is given: what `tolv status
// --any-model` and the supported model's reading ask (system group, Host
// Resources, Printer MIB, the vendor's subtree) and the ENTITY-MIB where a
// printer has it.
const std::vector<std::string>& recorded_subtrees();

// "OID|TAG|VALUE" of a value (the OID without its leading dot): a text as
// it is where it is printable ASCII (snmpsimd strips a line's ends, so not
// with a space there), else its octets in hexadecimal (tag 4x); empty for
// what a recording does not keep (noSuchObject, noSuchInstance,
// endOfMibView).
std::string snmprec_line(const RawValue& value);

// One line per value, sorted by the OIDs' arcs, each OID once; the number
// of lines written. Throws ToolError when the file cannot be written.
std::size_t write_snmprec(const std::string& path, const std::vector<RawValue>& values);

}  // namespace tolv::tool
