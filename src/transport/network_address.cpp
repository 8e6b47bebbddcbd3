/*
 * Implements the network address object, which holds a lower-cased text in a byte string, a
 * protocol and a port, and adds factory functions that create it. set_text detects the protocol
 * from the text through the address resolver and refuses a text of another protocol once one is
 * set. assign stores text, protocol and port with no detection. Comparison, validation and
 * normalisation all pass text() to the resolver's pmc_address_* helpers, and text() never returns
 * null.
 */
#include "transport/network_address.h"

#include <cstring>

#include "common/allocation.h"
#include "common/byte_string.h"
#include "common/result.h"
#include "tolvcomm/result_codes.h"
#include "transport/address_resolver.h"

using namespace tolv;
using EProtocol = IPmcNetworkAddress::EProtocol;

// Releases the held text string; an address that never got a text has nothing to free.
CPmcNetworkAddress::~CPmcNetworkAddress() {
    if (text_ != nullptr) text_->release();
}

// Copies the text and folds only A to F to lower case in the copy, so "AbCG" becomes "abCG". When
// the copy cannot be made, null comes back with the creation's code left in *result.
IPmcByteString* CPmcNetworkAddress::lower_cased(const char* text, std::int32_t* result) {
    const auto length = static_cast<std::uint32_t>(std::strlen(text));
    IPmcByteString* copy = pmc_create_byte_string(text, length, result);
    if (copy == nullptr || length == 0) return copy;
    // Only A to F change: stored texts compare equal however hex digits were typed.
    auto* letters = const_cast<char*>(copy->get_data());
    for (std::uint32_t i = 0; i < length; ++i) {
        if (letters[i] >= 'A' && letters[i] <= 'F') letters[i] = static_cast<char>(letters[i] - 'A' + 'a');
    }
    return copy;
}

std::int32_t CPmcNetworkAddress::set_text(const char* text) {
    if (text == nullptr) return kErrBadArgument;
    std::int32_t code = kOk;
    IPmcByteString* copy = lower_cased(text, &code);
    if (copy == nullptr) return code;
    EProtocol detected = Unspecified;
    // An empty copy is passed as "" rather than as its data pointer, so the detector always gets a
    // C string.
    code = pmc_address_protocol(copy->get_length() ? copy->get_data() : "", &detected);
    // Once an address has a protocol, a text of another protocol is refused.
    if (code == kOk && protocol_ != Unspecified && detected != protocol_) code = kErrBadArgument;
    if (code != kOk) {
        copy->release();
        return code;
    }
    // The old text is released only after the new one has passed every check, so a refused text
    // leaves the address unchanged.
    if (text_ != nullptr) text_->release();
    text_ = copy;
    if (protocol_ == Unspecified) protocol_ = detected;
    return kOk;
}

// Unlike set_text, this does no protocol detection and no mismatch check. Unspecified and port 0
// mean keep the current value, so assign(t, Unspecified, 0) changes only the text.
std::int32_t CPmcNetworkAddress::assign(const char* text, EProtocol protocol, std::uint16_t port) {
    if (text == nullptr) return kErrBadArgument;
    std::int32_t code = kOk;
    IPmcByteString* copy = lower_cased(text, &code);
    if (copy == nullptr) return code;
    if (text_ != nullptr) text_->release();
    text_ = copy;
    if (protocol != Unspecified) protocol_ = protocol;
    if (port != 0) port_ = port;
    return kOk;
}

// Hands out a string even when no text is set, because an empty one is created then. Any failure
// to produce the string reports -3. The protocol and port out-parameters are optional.
std::int32_t CPmcNetworkAddress::get(IPmcByteString** text, EProtocol* protocol, std::uint16_t* port) const {
    if (text == nullptr) return kErrBadArgument;
    *text = nullptr;
    const std::int32_t code = text_ != nullptr ? text_->clone(text) : kOk;
    if (text_ == nullptr) *text = pmc_create_byte_string(nullptr);
    if (code != kOk || *text == nullptr) return kErrNoMemory;
    if (protocol != nullptr) *protocol = protocol_;
    if (port != nullptr) *port = port_;
    return kOk;
}

// Does no check against the text, so this can give an address a protocol that set_text would
// refuse.
std::int32_t CPmcNetworkAddress::set_protocol(EProtocol protocol) {
    protocol_ = protocol;
    return kOk;
}

std::int32_t CPmcNetworkAddress::set_port(std::uint16_t port) {
    port_ = port;
    return kOk;
}

// pmc_address_equal decides whether the texts are equal, and a failing comparison counts as
// unequal.
bool CPmcNetworkAddress::equals(const IPmcNetworkAddress* other) const {
    if (other == nullptr) return false;
    bool same = false;
    if (pmc_address_equal(text(), other->text(), &same) != kOk || !same) return false;
    // Only when the other address has a port does the port count.
    return protocol_ == other->protocol() && (other->port() == 0 || port_ == other->port());
}

// The copy gets its text through assign and then gets protocol and port directly, so an address
// without text still passes on its protocol and port.
std::int32_t CPmcNetworkAddress::clone(IPmcNetworkAddress** out) const {
    if (out == nullptr) return kErrBadArgument;
    *out = nullptr;
    auto* copy = create<CPmcNetworkAddress>();
    if (copy == nullptr) return kErrBadArgument;  // a clone without memory reports -2
    if (text_ != nullptr && copy->assign(text(), protocol_, port_) != kOk) {
        copy->release();
        return kErrBadArgument;
    }
    copy->protocol_ = protocol_;
    copy->port_ = port_;
    *out = copy;
    return kOk;
}

// A resolver failure reads as not valid.
bool CPmcNetworkAddress::is_valid() const {
    bool valid = false;
    return pmc_address_is_valid(text(), &valid) == kOk && valid;
}

// Replaces the text with the resolver's numeric form and keeps the current text when that fails.
// The new text is not passed through lower_cased.
std::int32_t CPmcNetworkAddress::normalize() {
    IPmcByteString* numeric = nullptr;
    if (const std::int32_t code = pmc_address_numeric_text(text(), &numeric); code != kOk) return code;
    if (text_ != nullptr) text_->release();
    text_ = numeric;
    return kOk;
}

// A missing string or missing data gives "", so the resolver calls above always receive a C
// string.
const char* CPmcNetworkAddress::text() const {
    const char* data = text_ ? text_->get_data() : nullptr;
    return data ? data : "";
}

IPmcNetworkAddress* pmc_create_network_address(std::int32_t* result) {
    auto* address = create<CPmcNetworkAddress>();
    if (address == nullptr) return fail<IPmcNetworkAddress>(result, kErrNoMemory);
    set_result(result, kOk);
    return address;
}

// The protocol is detected first, so unreadable text fails before anything is allocated. The
// created address is returned together with assign's code in *result.
IPmcNetworkAddress* pmc_parse_network_address(const char* text, std::uint16_t port, std::int32_t* result) {
    if (text == nullptr) return fail<IPmcNetworkAddress>(result, kErrBadArgument);
    EProtocol protocol = IPmcNetworkAddress::Unspecified;
    if (const std::int32_t code = pmc_address_protocol(text, &protocol); code != kOk) {
        return fail<IPmcNetworkAddress>(result, code);
    }
    auto* address = create<CPmcNetworkAddress>();
    if (address == nullptr) return fail<IPmcNetworkAddress>(result, kErrNoMemory);
    const std::int32_t code = address->assign(text, protocol, port);
    set_result(result, code);
    return address;
}
