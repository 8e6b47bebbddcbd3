// CPmsOidValue itself: the storage of its text, the BER content it
// remembers and the text made from it on demand, decoding, and the
// value's plain reads and writes.
#include "snmp/oid_value.h"

#include <cstring>

#include "common/allocation.h"
#include "common/result.h"
#include "common/small_copy.h"
#include "snmp/oid_codec.h"
#include "snmp/oid_text.h"
#include "tolvcomm/result_codes.h"

using namespace tolv;

// Reads the dotted text of any IPmsOid through its value part's get_bytes, which for a
// CPmsOidValue first forms a pending text. A null pointer from get_bytes becomes the empty string
// with length 0, so callers never receive null.
const char* CPmsOidValue::text_of(const IPmsOid* oid, std::size_t* length) {
    std::uint32_t n = 0;
    const auto* bytes = reinterpret_cast<const char*>(oid->as_value()->get_bytes(&n, nullptr));
    *length = bytes ? n : 0;
    return bytes ? bytes : "";
}

// Only a buffer that reserve moved to the heap is freed; the inline buffer is part of the object.
CPmsOidValue::~CPmsOidValue() {
    if (text_ != inline_text_) deallocate(text_);
}

// When this text is still pending and the new object's inline room can hold the text the content
// decodes to, the copy takes only the arc count and the BER content and stays pending, so neither
// object builds text. Otherwise this text is formed and copied, and a copy that fails is released.
CPmsOidValue* CPmsOidValue::clone(std::int32_t* result) const {
    auto* copy = create<CPmsOidValue>();
    if (copy == nullptr) return fail<CPmsOidValue>(result, kErrNoMemory);
    if (text_pending_ && ber::oid_text_room(encoded_length_) <= copy->capacity_) {
        copy->count_ = count_;
        copy->remember_encoded(encoded_, encoded_length_, encoded_canonical_);
        copy->text_pending_ = true;
        set_result(result, kOk);
        return copy;
    }
    form_text();
    if (const std::int32_t code = copy->replace_text(text_, length_); code != kOk) {
        copy->release();
        return fail<CPmsOidValue>(result, code);
    }
    // Count and content are set after replace_text because replace_text marks the count unknown
    // and forgets the content.
    copy->count_ = count_;
    copy->remember_encoded(encoded_, encoded_length_, encoded_canonical_);
    set_result(result, kOk);
    return copy;
}

// `length` excludes the terminator. Capacity doubles from its current value until length + 1 fits:
// with 72 and length 200 it goes 144, then 288. On the first move to the heap the inline text is
// copied with its terminator; a heap buffer is reallocated. On failure the text and capacity are
// unchanged.
std::int32_t CPmsOidValue::reserve(std::size_t length) {
    if (length + 1 <= capacity_) return kOk;
    std::size_t capacity = capacity_ * 2;
    while (capacity < length + 1) capacity *= 2;
    const bool on_heap = text_ != inline_text_;
    auto* grown = static_cast<char*>(on_heap ? reallocate(text_, capacity) : allocate(capacity));
    if (grown == nullptr) return kErrNoMemory;
    if (!on_heap) std::memcpy(grown, inline_text_, length_ + 1);
    text_ = grown;
    capacity_ = capacity;
    return kOk;
}

std::int32_t CPmsOidValue::replace_text(const char* text, std::size_t length) {
    // `text` is never our pending text: our own text is handed out formed.
    text_pending_ = false;
    encoded_length_ = 0;
    // Empty text makes an empty OID with a known count of 0.
    if (length == 0) {
        length_ = 0;
        text_[0] = '\0';
        count_ = 0;
        return kOk;
    }
    // A pointer to the start of our own text only truncates, clamped to the current length, so
    // nothing is copied.
    if (text == text_) {  // a prefix of our own text
        length_ = length < length_ ? length : length_;
        text_[length_] = '\0';
        count_ = kUnknownCount;
        return kOk;
    }
    if (const std::int32_t code = reserve(length); code != kOk) return code;
    std::memmove(text_, text, length);
    text_[length] = '\0';
    length_ = length;
    // The new text is not checked, so get_count recounts it when asked.
    count_ = kUnknownCount;
    return kOk;
}

// The text is formed first so the new arcs extend a decoded OID, and the content is dropped
// because it no longer matches. A dot is added only after existing text: "" plus "1.3" gives
// "1.3", and "1.3" plus "6" gives "1.3.6". The arc count is left for callers to set.
std::int32_t CPmsOidValue::append_text(const char* text, std::size_t length) {
    if (length == 0) return kOk;
    form_text();
    encoded_length_ = 0;
    const std::size_t separator = length_ != 0 ? 1 : 0;
    // `text` may point into our own storage: remember its offset.
    const bool own = text >= text_ && text < text_ + capacity_;
    const std::size_t offset = own ? static_cast<std::size_t>(text - text_) : 0;
    if (const std::int32_t code = reserve(length_ + separator + length); code != kOk) return code;
    // reserve may have moved the buffer, so a pointer into our own text is rebuilt from its
    // offset.
    if (own) text = text_ + offset;
    if (separator) text_[length_] = '.';
    std::memmove(text_ + length_ + separator, text, length);
    length_ += separator + length;
    text_[length_] = '\0';
    return kOk;
}

void CPmsOidValue::remove_front_bytes(std::size_t length, std::uint32_t arcs) {
    form_text();
    encoded_length_ = 0;
    if (length >= length_) {
        clear();
        return;
    }
    const std::size_t cut = length + 1;  // and the dot after them
    std::memmove(text_, text_ + cut, length_ - cut + 1);
    length_ -= cut;
    if (count_ != kUnknownCount) count_ -= static_cast<std::int32_t>(arcs);
}

namespace {
// Answered only by CPmsOidValue: how the codec recognises its own OIDs.
constexpr std::int32_t kOwnOidPart = 0x544F4F49;
}  // namespace

// Only CPmsOidValue::query_interface answers the private id, and it answers with itself.
CPmsOidValue* CPmsOidValue::of(IPmsValue* value) {
    void* part = nullptr;
    if (value == nullptr || value->query_interface(kOwnOidPart, &part) != kOk) return nullptr;
    return static_cast<CPmsOidValue*>(part);
}

// `out` may be null; the kOk alone then tells the caller the object is a CPmsOidValue.
std::int32_t CPmsOidValue::query_interface(std::int32_t id, void** out) {
    if (id != kOwnOidPart) return CPmsValueBase::query_interface(id, out);
    if (out != nullptr) *out = this;
    return kOk;
}

// Content that is empty or longer than kMaxEncoded is not kept, and the earlier cache is left as
// it was, so callers clear it first when needed.
void CPmsOidValue::remember_encoded(const std::uint8_t* content, std::size_t length, bool canonical) const {
    if (length == 0 || length > kMaxEncoded) return;
    copy_small(encoded_, content, length);
    encoded_length_ = static_cast<std::uint8_t>(length);
    encoded_canonical_ = canonical;
}

// A text is pending only where oid_text_room of the content fit the capacity, so this write needs
// no reserve. The arc count is already known from the scan.
void CPmsOidValue::make_text() const {
    // The content was checked when it was decoded, and its text fits.
    length_ = static_cast<std::size_t>(ber::read_oid_content(encoded_, encoded_length_, text_, nullptr));
    text_pending_ = false;
}

// Content of 1 to 32 bytes whose largest text fits the current room is only scanned: checked,
// counted, tested for shortest form, and kept with the text deferred. Any other content is decoded
// to text at once after reserving its room. Both paths leave an empty OID on failure.
std::int32_t CPmsOidValue::decode_from(const std::uint8_t* content, std::size_t length) {
    clear();
    // Text that surely fits the room at hand is made when first asked for.
    if (length != 0 && length <= kMaxEncoded && ber::oid_text_room(length) <= capacity_) {
        bool canonical = false;
        const long arcs = ber::scan_oid_content(content, length, &canonical);
        if (arcs < 0) return kErrDecode;
        count_ = static_cast<std::int32_t>(arcs);
        remember_encoded(content, length, canonical);
        text_pending_ = true;
        return kOk;
    }
    if (const std::int32_t code = reserve(ber::oid_text_room(length)); code != kOk) return code;
    std::uint32_t arcs = 0;
    const long written = ber::read_oid_content(content, length, text_, &arcs);
    if (written < 0) {
        // The failed decode may have written part of a text, so the OID is emptied again.
        clear();
        return kErrDecode;
    }
    length_ = static_cast<std::size_t>(written);
    count_ = static_cast<std::int32_t>(arcs);
    remember_encoded(content, length, false);  // long OIDs compare by their text
    return kOk;
}

std::int32_t CPmsOidValue::accept(IPmsValueVisitor* visitor) {
    return visitor ? visitor->visit_oid(this) : kErrBadArgument;
}

// Only another OID type is accepted, and assigning to itself does nothing. Another CPmsOidValue
// whose text is pending and would fit here passes on its count and content and keeps this one
// pending. Any other source has its text read through get_bytes, which forms it.
std::int32_t CPmsOidValue::assign(const IPmsValue* other) {
    if (other == nullptr || other->get_type() != tag_) return kErrBadArgument;
    if (other == this) return kOk;
    if (const CPmsOidValue* theirs = of(other);
        theirs != nullptr && theirs->text_pending_ && ber::oid_text_room(theirs->encoded_length_) <= capacity_) {
        clear();
        count_ = theirs->count_;
        remember_encoded(theirs->encoded_, theirs->encoded_length_, theirs->encoded_canonical_);
        text_pending_ = true;
        return kOk;
    }
    std::uint32_t length = 0;
    const auto* text = reinterpret_cast<const char*>(other->get_bytes(&length, nullptr));
    return replace_text(text, text ? length : 0);
}

// The buffer and its capacity are kept, so later texts reuse a heap buffer.
void CPmsOidValue::clear() {
    text_pending_ = false;
    encoded_length_ = 0;
    length_ = 0;
    text_[0] = '\0';
    count_ = 0;
}

bool CPmsOidValue::is_valid() const {
    form_text();
    return oid_text::is_valid(text_, length_);
}

// An empty OID gives kErrEmpty and 0xFFFFFFFF through get_element.
std::uint32_t CPmsOidValue::get_uint32(std::int32_t* result) const { return get_element(0, result); }

std::int32_t CPmsOidValue::to_text(IPmcByteString* out) const {
    if (out == nullptr) return kErrBadArgument;
    form_text();
    return out->set(text_, static_cast<std::uint32_t>(length_));
}

// `length_` is read after text() because forming a pending text sets it. The pointer refers to
// this object's own buffer.
const std::uint8_t* CPmsOidValue::get_bytes(std::uint32_t* length, std::int32_t* result) const {
    if (length == nullptr) return fail<const std::uint8_t>(result, kErrBadArgument);
    const char* text = this->text();
    *length = static_cast<std::uint32_t>(length_);
    set_result(result, kOk);
    return reinterpret_cast<const std::uint8_t*>(text);
}

// Produces a one-arc OID, so 7 gives "7" with count 1.
std::int32_t CPmsOidValue::set_uint32(std::uint32_t value) {
    clear();
    return append(value);
}

// A null pointer gives an empty OID.
std::int32_t CPmsOidValue::set_text(const char* text) {
    return replace_text(text, text ? std::strlen(text) : 0);
}

// Unlike set_text, null data is an error. The bytes are taken as text without any check.
std::int32_t CPmsOidValue::set_bytes(const void* data, std::uint32_t length) {
    if (data == nullptr) return kErrBadArgument;
    return replace_text(static_cast<const char*>(data), length);
}

// `count_` becomes unknown only after edits that leave the text formed, so counting reads text_
// directly.
std::uint32_t CPmsOidValue::get_count() const {
    if (count_ == kUnknownCount) count_ = static_cast<std::int32_t>(oid_text::count_arcs(text_, length_));
    return static_cast<std::uint32_t>(count_);
}

// The count comes first because it may be known from a scan without any text. The cursor then
// reads index + 1 arcs, so "1.3.6" with index 2 reads 1, 3 and 6 and returns 6. An index past the
// end gives kErrNotFound and 0xFFFFFFFF.
std::uint32_t CPmsOidValue::get_element(std::uint32_t index, std::int32_t* result) const {
    const std::uint32_t count = get_count();
    if (count == 0 || index >= count) {
        set_result(result, count == 0 ? kErrEmpty : kErrNotFound);
        return 0xFFFFFFFFu;
    }
    form_text();
    oid_text::ArcCursor cursor(text_, length_);
    std::uint32_t arc = 0;
    for (std::uint32_t i = 0; i <= index; ++i) cursor.next(&arc);
    set_result(result, kOk);
    return arc;
}
