// Job identifiers: up to eight octets carried in the index of the job
// tables (usually eight; a printer may give fewer), handed to the host as
// text and back into the index of a cancel.
//
// The text is the raw octets, except for an identifier holding a zero
// octet (which a NUL-terminated text cannot carry): that one is '%'
// followed by two hexadecimal digits per octet, and read back the same way
// (a text of that form is taken as escaped when it names a zero octet or
// more than three octets: a raw identifier is at most eight characters).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tolv::plugin {

inline constexpr std::uint32_t kJobIdOctets = 8;

// The identifier in a row's index text (two arcs, then one arc per octet,
// at most eight: an index with fewer gives a shorter identifier). -401 for
// an arc above 255, -7 for an index without octet arcs, -2 for a text that
// is no OID.
std::int32_t job_id_from_index(const char* index, char* field, std::size_t width);

// "<prefix>.<length>.<octet>..." for the identifier's octets.
std::int32_t cancel_index(const char* job_id, const char* prefix, std::string* suffix);

}  // namespace tolv::plugin
