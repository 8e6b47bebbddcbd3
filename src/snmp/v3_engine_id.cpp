/*
 * Walks the BER header of an SNMPv3 message only as far as the engine ID in the USM security
 * parameters. It reads the outer SEQUENCE and the version INTEGER, skips the msgGlobalData
 * SEQUENCE whole, then takes the security-parameters OCTET STRING and reads its content as a
 * SEQUENCE of its own.
 */
#include "snmp/v3_engine_id.h"

#include <cstring>

#include "snmp/ber_reader.h"
#include "snmp/ber_tags.h"

namespace tolv::ber {
namespace {
constexpr std::uint8_t kVersion3 = 3;

// Skips one element of the given tag and gives its content.
const std::uint8_t* content(Reader* reader, std::uint8_t tag, std::size_t* length) {
    // Null when the next header does not carry the tag or its content cannot be taken in full.
    return reader->read_header(tag, length) == kOk ? reader->take(*length) : nullptr;
}
}  // namespace

bool read_v3_engine_id(const std::uint8_t* message, std::size_t length, std::uint8_t* engine_id, std::size_t capacity,
                       std::size_t* engine_id_length) {
    Reader reader(message, message + length);
    std::size_t size = 0;
    if (reader.read_header(kSequence, &size) != kOk) return false;
    // Keeps later reads inside the outer SEQUENCE, so bytes after it are ignored.
    reader.set_end(reader.position() + size);
    const std::uint8_t* version = content(&reader, kInteger, &size);
    // The version must be a single content byte equal to 3; a longer encoding of 3 is refused.
    if (version == nullptr || size != 1 || *version != kVersion3) return false;
    if (content(&reader, kSequence, &size) == nullptr) return false;  // msgGlobalData
    const std::uint8_t* security = content(&reader, kOctetString, &size);
    if (security == nullptr) return false;
    // The USM's parameters: SEQUENCE { engine ID, boots, time, user, ... }.
    Reader parameters(security, security + size);
    if (parameters.read_header(kSequence, &size) != kOk) return false;
    const std::uint8_t* id = content(&parameters, kOctetString, &size);
    // A zero-length engine ID is accepted and copies nothing.
    if (id == nullptr || size > capacity) return false;
    if (size != 0) std::memcpy(engine_id, id, size);
    *engine_id_length = size;
    return true;
}

}  // namespace tolv::ber
