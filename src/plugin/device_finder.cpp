/*
 * Discovers supported printers by sending one SNMP request through a finder object and keeping the
 * answers whose sysObjectID matches a supported-model table and the host's prefix filters. start
 * releases any earlier finder, empties the found list and initialises a new finder with the host's
 * USM credentials. collect then adds the sysObjectID OID (and sysDescr with any_model), sends, and
 * walks the answers through keep_supported. Kept records go to the front of a deque, and
 * next_device reads them out from a cursor that reset_position rewinds. has_list_ is set only by a
 * successful start, and collect and next_device do nothing useful without it.
 */
#include "plugin/device_finder.h"

#include <new>

#include "plugin/released.h"

#include <cstring>

#include "plugin/device_request.h"
#include "plugin/field_text.h"
#include "plugin/jov_log.h"
#include "plugin/supported_model.h"
#include "tolvcomm/result_codes.h"

namespace tolv::plugin {

namespace {
using P = IPmcNetworkAddress;
// sysObjectID is added first, so it is binding 0 of each answer, which keep_supported reads as
// `first`.
constexpr const char* kSysObjectId = "1.3.6.1.2.1.1.2";
// sysDescr is added second, and only with any_model, so it is binding 1 when present.
constexpr const char* kSysDescr = "1.3.6.1.2.1.1.1";

// The null row is the sentinel that stops the model loop in keep_supported.
constexpr SupportedDevice kSupportedDevices[] = {
    {kSupportedPrefix, kSupportedModelName},
    {nullptr, nullptr},
};

// The prefix matches when the sysObjectID ends with it or continues with
// a dot: a longer last arc is another model.
bool matches_model(const char* object_id, const char* prefix) {
    const std::size_t length = std::strlen(prefix);
    return std::strncmp(object_id, prefix, length) == 0 && (object_id[length] == '\0' || object_id[length] == '.');
}

// The text form of a value, whole (empty without one).
std::string text_of(const IPmsValue* value) {
    std::string text;
    if (value == nullptr) return text;
    std::int32_t code = kOk;
    Released<IPmcByteString> printed;
    printed.object = value->to_text(&code);
    // A failure to print for lack of memory becomes std::bad_alloc, which collect catches and
    // turns into kErrNoMemory. Any other failure gives the empty text.
    if (printed.object == nullptr && code == kErrNoMemory) throw std::bad_alloc();
    if (printed.object != nullptr && printed.object->get_data() != nullptr) {
        text.assign(printed.object->get_data(), printed.object->get_length());
    }
    // The text is cut at the first zero octet. Without one, find gives npos and substr keeps the
    // whole text.
    return text.substr(0, text.find('\0'));
}
}  // namespace

// Points at the static table above, so the pointer stays valid for the life of the program.
const SupportedDevice* supported_devices() { return kSupportedDevices; }

CJOVDeviceFinder::~CJOVDeviceFinder() {
    // finder_ is owned here, and copying is deleted in the header so it is released once.
    if (finder_ != nullptr) finder_->release();
}

void CJOVDeviceFinder::set_community(const char* community) { copy_field(community_, community); }

std::int32_t CJOVDeviceFinder::start(P::EProtocol protocol, const char* destination, IJOVPluginUSM* usm,
                                     std::uint32_t timeout, std::uint32_t retries, std::uint32_t max_message) {
    // The state is reset before anything can fail, so a failed start leaves has_list_ false and
    // the list empty: collect then returns kErrEmpty and next_device returns false.
    if (finder_ != nullptr) finder_->release();
    finder_ = nullptr;
    has_list_ = false;
    found_.clear();
    cursor_ = 0;
    std::int32_t code = kOk;
    finder_ = pmc_create_find_device_snmp(&code);
    // A null finder reported with kOk is still a failure, and it is given as kErrNoMemory.
    if (finder_ == nullptr) return log_failure("pmc_create_find_device_snmp()", code != kOk ? code : kErrNoMemory);
    P::EProtocol written = P::Unspecified;
    // The finder tells in which protocol the destination text is written. A mismatch, such as an
    // IPv6 literal passed with IPv4, is refused.
    if (code = finder_->get_address_protocol(destination, &written); code != kOk) return code;
    if (written != protocol) return kErrBadArgument;

    // The credentials (the finder reads the version after the USM values).
    DeviceEndpoint credentials;
    read_credentials(usm, &credentials);
    // Every protocol but IPv4 and IPv6 gets 36879, the IPX port.
    const std::uint16_t port = protocol == P::IPv4 || protocol == P::IPv6 ? 161 : 36879;
    // An empty community leaves the finder's own setting untouched.
    if (community_[0] != '\0') finder_->set_community(community_);
    code = finder_->init(destination, protocol, port, credentials.version, credentials.security_name,
                         credentials.security_level, credentials.auth_protocol, credentials.priv_protocol,
                         credentials.auth_passphrase, credentials.priv_passphrase, credentials.context_name,
                         static_cast<std::int32_t>(timeout), static_cast<std::int32_t>(retries), max_message);
    if (code != kOk) return log_failure("m_pFindDeviceSnmp->init()", code);
    // Only now can collect send and next_device read.
    has_list_ = true;
    return kOk;
}

std::int32_t CJOVDeviceFinder::collect(const SupportedDevice* table, std::int32_t* count, bool any_model) {
    // *count is zeroed before the other checks, so it reads 0 on every early return.
    if (count == nullptr) return kErrBadArgument;
    *count = 0;
    // found_ is cleared only by start, so *count covers every record kept since that start.
    table_ = table;
    dropped_too_long_ = 0;
    if (finder_ == nullptr || !has_list_) return kErrEmpty;
    if (const std::int32_t code = finder_->add_oid_string(kSysObjectId); code != kOk) {
        return log_failure("m_pFindDeviceSnmp->add_oid_string()", code);
    }
    if (any_model) {
        if (const std::int32_t code = finder_->add_oid_string(kSysDescr); code != kOk) {
            return log_failure("m_pFindDeviceSnmp->add_oid_string()", code);
        }
    }
    IPmsSnmpPacketList* answers = nullptr;
    if (const std::int32_t code = finder_->send_broad_cast(&answers); code != kOk) {
        return log_failure("m_pFindDeviceSnmp->send_broad_cast()", code);
    }
    std::int32_t code = kOk;
    // If no iterator can be made, the answer list is still released before returning.
    IPmcPtrListIterator* it = answers->create_iterator(&code);
    if (it == nullptr) {
        answers->release();
        return log_failure("create_iterator()", code != kOk ? code : kErrNoMemory);
    }
    // Catching here still lets the iterator and the list be released below. The records kept
    // before the throw stay and are counted.
    try {
        keep_supported(answers, it, table, any_model);
    } catch (...) {
        code = kErrNoMemory;
    }
    // The iterator is released before the list it belongs to.
    answers->release_iterator(it);
    answers->release();
    *count = static_cast<std::int32_t>(found_.size());
    return code;
}

void CJOVDeviceFinder::keep_supported(IPmsSnmpPacketList* answers, IPmcPtrListIterator* it,
                                      const SupportedDevice* table, bool any_model) {
    // get_at gives null past the last answer, which ends the loop.
    for (IPmsSnmpPacket* packet; (packet = answers->get_at(it)) != nullptr; answers->next(it)) {
        const IPmcNetworkAddress* sender = packet->get_target()->get_address();
        const IPmsVarBindList* bindings = packet->get_pdu()->get_bindings();
        const IPmsVarBind* first = bindings != nullptr ? bindings->get(0) : nullptr;
        // An answer whose sender has no text form gets the empty address.
        const std::string address = sender != nullptr && sender->text() != nullptr ? sender->text() : "";
        const std::string object_id = first != nullptr ? text_of(first->get_value()) : "";

        const char* model = nullptr;
        // The first matching row wins, so an earlier row in the table takes precedence over a
        // later one.
        for (const SupportedDevice* row = table; row != nullptr && row->model != nullptr; ++row) {
            if (matches_model(object_id.c_str(), row->prefix)) {
                model = row->model;
                break;
            }
        }
        // Any other printer is named by its sysDescr.
        const IPmsVarBind* second =
            any_model && bindings != nullptr && bindings->get_count() > 1 ? bindings->get(1) : nullptr;
        // sysDescr is read only for a responder that no table row matched.
        const std::string description = model == nullptr && second != nullptr ? text_of(second->get_value()) : "";
        // With any_model, an unmatched responder that gave a non-empty sysObjectID is kept under
        // its sysDescr. This holds even when that text is empty, since model then points at an
        // empty string rather than being null. The pointer stays valid until the copy at the end
        // of this iteration.
        if (model == nullptr && any_model && first != nullptr && !object_id.empty()) model = description.c_str();
        if (model == nullptr || !passes_filters(object_id.c_str())) continue;
        // A field must also hold the terminator: 63 characters fit, while 64 or more drop the
        // responder and count it.
        if (address.size() >= kFieldWidth || object_id.size() >= kFieldWidth) {
            ++dropped_too_long_;
            jov_logger().log(log_level::kWarn, "responder %.63s left out: a text longer than %zu characters",
                             address.c_str(), kFieldWidth - 1);
            continue;
        }
        Found record{};
        copy_field(record.object_id, object_id.c_str());
        copy_field(record.model, model);
        copy_field(record.address, address.c_str());
        // Pushing to the front means that next_device, starting at index 0, returns the last
        // answer first.
        found_.push_front(record);
    }
}

bool CJOVDeviceFinder::passes_filters(const char* object_id) const {
    // add_filter fills the first empty slot, and clear_filters empties all of them, so an empty
    // slot 0 means that no filter is set.
    if (filters_[0][0] == '\0') return true;
    for (const auto& filter : filters_) {
        // Unlike matches_model there is no dot check here: filter "1.2.3" also passes "1.2.34".
        if (filter[0] != '\0' && std::strncmp(object_id, filter, std::strlen(filter)) == 0) return true;
    }
    return false;
}

void CJOVDeviceFinder::add_filter(const char* filter) {
    if (filter == nullptr) return;
    // Once all 50 slots are taken, further filters are ignored.
    for (auto& slot : filters_) {
        if (slot[0] == '\0') {
            copy_field(slot, filter);
            return;
        }
    }
}

void CJOVDeviceFinder::clear_filters() {
    for (auto& slot : filters_) slot[0] = '\0';
}

void CJOVDeviceFinder::reset_position() {
    // Without a search the cursor is left as it is, and next_device refuses anyway.
    if (has_list_) cursor_ = 0;
}

bool CJOVDeviceFinder::next_device(char* address, char* model, char* reserved, char* object_id) {
    if (!has_list_ || cursor_ < 0 || static_cast<std::size_t>(cursor_) >= found_.size()) return false;
    const Found& record = found_[static_cast<std::size_t>(cursor_)];
    // The caller's buffers must each hold kFieldWidth bytes.
    copy_bounded(address, kFieldWidth, record.address, std::strlen(record.address));
    copy_bounded(model, kFieldWidth, record.model, std::strlen(record.model));
    // reserved must be non-null; it is always returned empty.
    reserved[0] = '\0';
    copy_bounded(object_id, kFieldWidth, record.object_id, std::strlen(record.object_id));
    ++cursor_;
    return true;
}

}  // namespace tolv::plugin
