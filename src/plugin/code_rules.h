// The code rules of the status records: an OID text maps to its last arc
// when it is one of the known OIDs (exact, case-sensitive), else to 0.
#pragma once

#include <cstdint>

namespace tolv::plugin {

// hrStorageType: 1.3.6.1.2.1.25.2.1.1 to .8.
std::int32_t storage_type_code(const char* oid);
// hrDeviceType: the standard types 1 to 6 and 10 to 21, and the vendor's
// units 101 to 109, 151 to 154 and 201 to 207.
std::int32_t device_type_code(const char* oid);
// The vendor job states 1 to 12.
std::int32_t job_state_code(const char* oid);

}  // namespace tolv::plugin
