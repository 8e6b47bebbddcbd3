/*
 * Converts between a job identifier held in the octet arcs of a row index and the text given to
 * the host, and back into the index of a cancel. job_id_from_index drops the index's first two
 * arcs, pops an octet string of one to eight octets and writes it raw, or '%'-escaped when it
 * holds a zero octet. cancel_index reverses the escape through unescape and appends the octets to
 * the prefix as index arcs.
 */
#include "plugin/job_id.h"

#include <cstring>

#include "plugin/field_text.h"
#include "plugin/released.h"
#include "snmp/value_factory.h"
#include "tolvcomm/byte_string.h"
#include "tolvcomm/result_codes.h"
#include "tolvcomm/value.h"

namespace tolv::plugin {

namespace {
constexpr char kEscape = '%';
constexpr char kHex[] = "0123456789abcdef";

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The octets of the escaped form, or false when `text` is not one. Only an
// identifier with a zero octet is written escaped; a host may also escape
// one of four or more octets (no raw identifier is that long as text). A
// shorter text that names no zero octet is the identifier itself.
bool unescape(const char* text, std::string* octets) {
    const std::size_t length = std::strlen(text);
    // An escaped form is '%' and pairs of digits, so it has odd length, 3 to 17 characters:
    // "%0041" passes, while "%414" (even) is taken raw.
    if (text[0] != kEscape || length < 3 || length % 2 == 0 || length > 1 + 2 * kJobIdOctets) return false;
    octets->clear();
    for (std::size_t i = 1; i < length; i += 2) {
        const int high = hex_digit(text[i]);
        const int low = hex_digit(text[i + 1]);
        if (high < 0 || low < 0) return false;
        octets->push_back(static_cast<char>(high * 16 + low));
    }
    // "%414243" names three non-zero octets, so it stays the raw identifier; "%41424344" or
    // "%0041" is read as escaped.
    return octets->find('\0') != std::string::npos || octets->size() > 3;
}
}  // namespace

std::int32_t job_id_from_index(const char* index, char* field, std::size_t width) {
    std::int32_t code = kOk;
    Released<IPmsOid> oid;
    oid.object = pms_create_oid_from_text(index, &code);
    // A failed parse that left no code is still reported as a bad argument.
    if (oid.object == nullptr) return code != kOk ? code : kErrBadArgument;
    if (code = oid.object->erase(0, 2); code != kOk) return code;
    Released<IPmsValue> octets;
    octets.object = oid.object->pop_index(pms_tag::kOctetString, &code, 1, kJobIdOctets);
    if (octets.object == nullptr) return code != kOk ? code : kErrNotFound;
    std::uint32_t length = 0;
    const std::uint8_t* bytes = octets.object->get_bytes(&length, &code);
    if (bytes == nullptr || length == 0 || length > kJobIdOctets) return kErrNotFound;
    if (std::memchr(bytes, 0, length) == nullptr) {
        copy_bounded(field, width, reinterpret_cast<const char*>(bytes), length);
        return kOk;
    }
    // Room for '%' and sixteen digits plus a NUL; the rest starts zeroed.
    char escaped[2 + 2 * kJobIdOctets] = {kEscape};
    for (std::uint32_t i = 0; i < length; ++i) {
        // High nibble first: octet 0x0a writes "0a".
        escaped[1 + 2 * i] = kHex[bytes[i] >> 4];
        escaped[2 + 2 * i] = kHex[bytes[i] & 0x0f];
    }
    copy_bounded(field, width, escaped, 1 + 2 * length);
    return kOk;
}

std::int32_t cancel_index(const char* job_id, const char* prefix, std::string* suffix) {
    std::string octets;
    // Text not of the escaped form is the identifier's octets as they stand.
    if (!unescape(job_id, &octets)) octets = job_id;
    std::int32_t code = kOk;
    Released<IPmsOid> index;
    index.object = pms_create_oid_from_text(prefix, &code);
    if (index.object == nullptr) return code;
    Released<IPmsValue> value;
    value.object = pms_create_value(pms_tag::kOctetString, &code);
    if (value.object == nullptr) return code;
    if (code = value.object->set_bytes(octets.data(), static_cast<std::uint32_t>(octets.size())); code != kOk) {
        return code;
    }
    if (code = index.object->append_index(value.object, 0); code != kOk) return code;
    Released<IPmcByteString> text;
    // The whole OID's text, prefix and appended octet arcs, becomes the suffix.
    text.object = index.object->as_value()->to_text(&code);
    if (text.object == nullptr) return code;
    suffix->assign(text.object->get_data(), text.object->get_length());
    return kOk;
}

}  // namespace tolv::plugin
