/*
 * Implements CPmcGetData, the SNMP request state shared by the client objects. init builds a
 * network address, a community or USM target and an empty PDU. Callers then add OIDs to the PDU
 * and read with get_data, get_text, get_value, get_table or the GetNext walk, or write with
 * set_data, and all of these go through request. request either replays a recorded subtree reading
 * given by answer_from, matched on the agent_ text, or sends the PDU synchronously. table_reading_
 * selects SNMPv1 when negative, GetNext in SNMPv2c when zero, and GetBulk with that many
 * repetitions when positive.
 */
#include "client/get_data.h"

#include <cstring>
#include <new>
#include <string>

#include "client/subtree_record.h"
#include "client/subtree_walk.h"
#include "client/table_walk.h"
#include "common/result.h"
#include "session/session_dispatcher.h"
#include "snmp/oid_value.h"
#include "snmp/pdu.h"
#include "snmp/target.h"
#include "snmp/value_factory.h"
#include "tolvcomm/result_codes.h"
#include "transport/address_resolver.h"
#include "transport/network_address.h"

using namespace tolv;
using P = IPmcNetworkAddress;

namespace {
// Largest message sizes init allows: 1400 for IPv4 and IPv6 targets, 546 for any other protocol.
constexpr std::uint32_t kIpMaxMessage = 1400;
constexpr std::uint32_t kIpxMaxMessage = 546;
// SNMPv1 error-status noSuchName, which ends a GetNext walk without an error.
constexpr std::int32_t kErrorStatusNoSuchName = 2;

// Nulling the pointer after release lets a later init or the destructor call this again without
// releasing twice.
template <class T>
void release_and_forget(T*& object) {
    if (object != nullptr) object->release();
    object = nullptr;
}

// A null value counts as type 0 and so is no exception.
bool is_exception(const IPmsValue* value) {
    const std::int32_t type = value ? value->get_type() : 0;
    return type == pms_tag::kNoSuchObject || type == pms_tag::kNoSuchInstance || type == pms_tag::kEndOfMibView;
}
}  // namespace

// The community stays "public" until set_community replaces it.
CPmcGetData::CPmcGetData() { std::strcpy(community_, "public"); }

CPmcGetData::~CPmcGetData() {
    release_and_forget(address_);
    release_and_forget(pdu_);
    release_and_forget(community_target_);
    release_and_forget(usm_target_);
}

std::int32_t CPmcGetData::set_community(const char* community) {
    if (community == nullptr) community = "";
    // At most 255 characters are kept; a longer text is cut, never overrun.
    const std::size_t length = std::min<std::size_t>(std::strlen(community), kMaxCommunity);
    std::memcpy(community_, community, length);
    community_[length] = '\0';
    // Returns the kept length plus the NUL: "private" gives 8, and a null community is kept as
    // empty and gives 1. The text reaches a target only at the next init, which copies community_.
    return static_cast<std::int32_t>(length + 1);
}

// Each call replaces the address and the PDU, but only the target of the chosen version is
// rebuilt. A target of the other version from an earlier init is kept until the destructor.
std::int32_t CPmcGetData::init(const char* address, P::EProtocol protocol, std::uint16_t port, std::int32_t version,
                               const char* security_name, std::int32_t security_level, std::int32_t auth_protocol,
                               std::int32_t priv_protocol, const char* auth_passphrase, const char* priv_passphrase,
                               const char* context_name, std::int32_t timeout_ms, std::int32_t retries,
                               std::uint32_t max_message_size) {
    std::int32_t code = kOk;
    release_and_forget(address_);
    address_ = pmc_create_network_address(&code);
    if (address_ == nullptr) return code;
    if (code = address_->assign(address, protocol, port); code != kOk) return code;
    try {
        // agent_address_ is address|protocol number|port, the part of the agent name that does not
        // depend on the version.
        agent_address_ = std::string(address) + "|" + std::to_string(protocol) + "|" + std::to_string(port);
        name_agent(version, security_name);
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }

    const bool ip = address_->protocol() == P::IPv4 || address_->protocol() == P::IPv6;
    const std::uint32_t limit = ip ? kIpMaxMessage : kIpxMaxMessage;
    // For example, an IPv4 target with max_message_size 0 or 9000 gets 1400, while 1200 stays
    // 1200.
    const std::uint32_t max_size = max_message_size == 0 || max_message_size > limit ? limit : max_message_size;

    version_ = version;
    IPmsSnmpTarget* chosen = nullptr;
    if (version == pms_version::kV3) {
        release_and_forget(usm_target_);
        IPmsUsm* usm = pms_create_usm_target(&code);
        if (usm == nullptr) return code;
        usm_target_ = usm;
        usm->set_timeout(timeout_ms);
        usm->set_retries(retries);
        usm->set_version(pms_version::kV3);
        if (code = usm->set_address(address_); code != kOk) return code;
        usm->set_security_name(security_name);
        usm->set_security_level(security_level);
        usm->set_auth_protocol(auth_protocol);
        usm->set_priv_protocol(priv_protocol);
        usm->set_auth_passphrase(auth_passphrase);
        usm->set_priv_passphrase(priv_passphrase);
        usm->set_context_name(context_name);
        chosen = usm;
    } else {
        release_and_forget(community_target_);
        IPmsCommunity* community = pms_create_community_target(&code);
        if (community == nullptr) return code;
        community_target_ = community;
        community->set_timeout(timeout_ms);
        community->set_retries(retries);
        // The version follows table_reading_, as name_agent's text does: negative gives SNMPv1,
        // otherwise SNMPv2c.
        community->set_version(table_reading_ < 0 ? pms_version::kV1 : pms_version::kV2c);
        // The community copied here is the one current at this call, so set_community must come
        // before init to take effect.
        if (code = community->set_community(community_); code != kOk) return code;
        if (code = community->set_address(address_); code != kOk) return code;
        chosen = community;
    }
    chosen->set_max_size(static_cast<std::int32_t>(max_size));
    release_and_forget(pdu_);
    pdu_ = pms_create_pdu(&code);
    return code;
}

// What a record names its agent by: the address, and how requests go out
// (the version they are sent with, and the community or the user).
void CPmcGetData::name_agent(std::int32_t version, const char* security_name) {
    // For example, "a|p|161" with SNMPv2c and community "public" gives "a|p|161|v2c|public". Two
    // objects get the same name only when they would ask the same agent in the same way.
    if (version == pms_version::kV3) {
        agent_ = agent_address_ + "|v3|" + (security_name != nullptr ? security_name : "");
    } else {
        agent_ = agent_address_ + (table_reading_ < 0 ? "|v1|" : "|v2c|") + community_;
    }
}

// Before init both pointers are null, and callers treat a null target as kErrEmpty.
IPmsSnmpTarget* CPmcGetData::target() const { return version_ == pms_version::kV3 ? usm_target_ : community_target_; }

// The binding gets no value, so the agent is asked by name alone. The PDU takes the OID on
// success; on any failure it is released here instead.
std::int32_t CPmcGetData::add_oid_string(const char* oid, bool add_instance_zero) {
    if (pdu_ == nullptr) return kErrEmpty;  // no init yet
    std::int32_t code = kOk;
    IPmsOid* name = pms_create_oid_from_text(oid, &code);
    if (name == nullptr) return code;
    if (add_instance_zero) code = name->append("0");
    if (code == kOk) code = pdu_->add(name, nullptr);
    if (code != kOk) name->release();
    return code;
}

// Binds oid.instance to an INTEGER value, as a SetRequest needs. On failure both the OID and the
// value are released.
std::int32_t CPmcGetData::add_oid_string(const char* oid, const char* instance, std::int32_t value) {
    if (pdu_ == nullptr) return kErrEmpty;
    std::int32_t code = kOk;
    IPmsOid* name = pms_create_oid_from_text(oid, &code);
    if (name == nullptr) return code;
    IPmsValue* number = pms_create_value_from_int(value, pms_tag::kInteger, &code);
    if (number == nullptr) {
        name->release();
        return code;
    }
    if (code = name->append(instance); code == kOk) code = pdu_->add(name, number);
    if (code != kOk) {
        name->release();
        number->release();
    }
    return code;
}

// The answer lands in pdu_, and every reader takes its results from there. A recorded answer is
// tried first, but only when answer_from gave a record, its agent text equals agent_, and no
// recording is under way.
std::int32_t CPmcGetData::request(std::int32_t type) {
    if (pdu_ == nullptr || target() == nullptr) return kErrEmpty;
    pdu_->set_type(type);
    std::int32_t code = kOk;
    if (answers_ != nullptr && !recording_ && answers_->agent == agent_ && answers_->answer(pdu_, &code)) return kOk;
    // answer can report an error without answering; that error is returned and the agent is not
    // asked.
    if (code != kOk) return code;
    IPmsSession* dispatcher = pms_create_session_dispatcher(&code);
    if (dispatcher == nullptr) return kErrNoMemory;
    code = dispatcher->send_sync(pdu_, target());
    dispatcher->release();
    return code;
}

std::int32_t CPmcGetData::set_data() {
    if (const std::int32_t code = request(pms_pdu_type::kSetRequest); code != kOk) return code;
    // Whatever the agent refused (noSuchName, noAccess, readOnly, badValue,
    // genErr, ...) is no success.
    return pdu_->get_error_status() != 0 ? kErrNotFound : kOk;
}

// Removes the first binding, releasing its OID and handing its value to the caller, who must
// release it. Repeated calls take the bindings in the order they were added. Unlike
// take_first_value, this does not look at error-status or exception values.
std::int32_t CPmcGetData::pop_first_value(IPmsValue** value) {
    *value = nullptr;
    if (pdu_->get_bindings() == nullptr || pdu_->get_bindings()->get_count() == 0) return kErrNotFound;
    IPmsOid* oid = nullptr;
    pdu_->pop_front(&oid, value);
    if (oid != nullptr) oid->release();
    return *value != nullptr ? kOk : kErrNotFound;
}

std::int32_t CPmcGetData::take_first_value(IPmsValue** value) {
    *value = nullptr;
    // An agent that has no such object answers with an error-status (SNMPv1)
    // or an exception value (SNMPv2c, SNMPv3): there is no value to hand out.
    if (pdu_->get_error_status() != 0) return kErrNotFound;
    if (const std::int32_t code = pop_first_value(value); code != kOk) return code;
    if (is_exception(*value)) {
        (*value)->release();
        *value = nullptr;
        return kErrNotFound;
    }
    return kOk;
}

// The first binding's value is read as an int32 whatever its type, since neither error-status nor
// exception values are checked.
std::int32_t CPmcGetData::get_data(std::int32_t* value) {
    if (value == nullptr) return kErrBadArgument;
    if (const std::int32_t code = request(pms_pdu_type::kGetRequest); code != kOk) return code;
    IPmsValue* answered = nullptr;
    if (const std::int32_t code = pop_first_value(&answered); code != kOk) return code;
    *value = answered->get_int32(nullptr);
    answered->release();
    return kOk;
}

// One value is read per binding, in the order the OIDs were added. A short answer stops with
// kErrNotFound, and the entries already written stay written.
std::int32_t CPmcGetData::get_data(std::int32_t* values, std::int32_t count) {
    if (values == nullptr && count > 0) return kErrBadArgument;
    if (const std::int32_t code = request(pms_pdu_type::kGetRequest); code != kOk) return code;
    for (std::int32_t i = 0; i < count; ++i) {
        IPmsValue* answered = nullptr;
        if (const std::int32_t code = pop_first_value(&answered); code != kOk) return code;
        values[i] = answered->get_int32(nullptr);
        answered->release();
    }
    return kOk;
}

// Copies at most size - 1 bytes. For size 8, a 10-byte text gives 7 bytes, the NUL and
// kErrNotFound, while a 5-byte text gives kOk. Both callers ensure size is at least 1.
std::int32_t CPmcGetData::read_text(char* text, std::uint32_t size) {
    text[0] = '\0';
    IPmsValue* answered = nullptr;
    if (const std::int32_t code = pop_first_value(&answered); code != kOk) return code;
    std::int32_t code = kOk;
    IPmcByteString* printed = answered->to_text(&code);
    answered->release();
    if (printed == nullptr) return code != kOk ? code : kErrNoMemory;
    const std::uint32_t length = printed->get_length();
    const std::uint32_t copied = length < size ? length : size - 1;
    if (copied != 0) std::memcpy(text, printed->get_data(), copied);
    text[copied] = '\0';
    printed->release();
    return copied == length ? kOk : kErrNotFound;
}

std::int32_t CPmcGetData::get_data(char* text) {
    if (text == nullptr) return kErrBadArgument;
    if (const std::int32_t code = request(pms_pdu_type::kGetRequest); code != kOk) return code;
    // A caller of this form gives no size: it gets at most a DisplayString
    // (255 characters and the NUL), never a whole datagram.
    return read_text(text, kMaxDisplayText + 1);
}

std::int32_t CPmcGetData::get_text(char* text, std::uint32_t size) {
    if (text == nullptr || size == 0) return kErrBadArgument;
    if (const std::int32_t code = request(pms_pdu_type::kGetRequest); code != kOk) return code;
    return read_text(text, size);
}

std::int32_t CPmcGetData::get_value(IPmsValue** value) {
    if (value == nullptr) return kErrBadArgument;
    *value = nullptr;
    if (const std::int32_t code = request(pms_pdu_type::kGetRequest); code != kOk) return code;
    // Unlike get_data, an error-status or an exception value gives kErrNotFound with *value left
    // null.
    return take_first_value(value);
}

void CPmcGetData::get_error_status(std::int32_t* status, std::int32_t* index) const {
    // Both values read 0 before init; after it they are those of the last answer.
    if (status != nullptr) *status = pdu_ != nullptr ? pdu_->get_error_status() : 0;
    if (index != nullptr) *index = pdu_ != nullptr ? pdu_->get_error_index() : 0;
}

std::int32_t CPmcGetData::get_table(IPmcRowVisitor* visitor, bool rows_of_every_column) {
    if (visitor == nullptr) return kErrBadArgument;
    if (pdu_ == nullptr || target() == nullptr) return kErrEmpty;
    // GetBulk is used only outside SNMPv3 and with table_reading_ above 0, which then serves as
    // max-repetitions. Otherwise TableWalk reads with GetNext. Each step goes through request, so
    // a recorded reading can also serve tables.
    const bool bulk = version_ != pms_version::kV3 && table_reading_ > 0;
    TableWalk walk(
        pdu_, [this](IPmsPdu*, std::int32_t type) { return request(type); }, rows_of_every_column,
        bulk ? table_reading_ : 0, bulk_bindings_);
    const std::int32_t code = walk.run(visitor, kMaxWalkRows);
    // GetBulk is to blame only when GetNext read on to the end: an agent
    // that refuses the table either way (or has stopped answering) keeps
    // being asked with GetBulk.
    if (walk.fell_back() && code == kOk) table_reading_ = 0;
    return code;
}

std::int32_t CPmcGetData::set_table_reading(std::int32_t max_repetitions) {
    // Negative values are refused, so once a reading mode is chosen here the object cannot return
    // to SNMPv1.
    if (max_repetitions < 0 || version_ == pms_version::kV3) return kErrBadArgument;
    table_reading_ = max_repetitions;
    // An existing community target switches to SNMPv2c at once. Renaming the agent afterwards
    // keeps recorded readings matched to the version that requests now use.
    if (community_target_ != nullptr) community_target_->set_version(pms_version::kV2c);
    try {
        if (!agent_address_.empty()) name_agent(version_, nullptr);
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
    return kOk;
}

IPmcSubtreeRecord* CPmcGetData::record_subtrees(std::int32_t* result) {
    if (pdu_ == nullptr || target() == nullptr) return fail<IPmcSubtreeRecord>(result, kErrEmpty);
    // Needs GetBulk (SNMPv2c with table_reading_ above 0) and at least one OID in the PDU; each
    // OID is the root of a subtree to read.
    if (version_ == pms_version::kV3 || table_reading_ <= 0 || pdu_->get_bindings() == nullptr ||
        pdu_->get_bindings()->get_count() == 0) {
        return fail<IPmcSubtreeRecord>(result, kErrBadArgument);
    }
    auto* record = new (std::nothrow) tolv::CPmcSubtreeRecord;
    if (record == nullptr) return fail<IPmcSubtreeRecord>(result, kErrNoMemory);
    try {
        record->agent = agent_;
    } catch (const std::bad_alloc&) {
        record->release();
        return fail<IPmcSubtreeRecord>(result, kErrNoMemory);
    }
    // A new reading asks the agent, whatever an earlier one read.
    recording_ = true;
    const std::int32_t code = tolv::read_subtrees(
        pdu_, [this](IPmsPdu*, std::int32_t type) { return request(type); },
        {table_reading_, bulk_bindings_, subtree_rows_}, record);
    recording_ = false;
    set_result(result, code);
    // The record is returned even when the reading fails; *result carries the code.
    return record;
}

std::int32_t CPmcGetData::answer_from(const IPmcSubtreeRecord* record) {
    // Only the pointer is kept, so the record must outlive its use here, and null stops replaying.
    // request consults it only while its agent text equals agent_.
    answers_ = static_cast<const tolv::CPmcSubtreeRecord*>(record);
    return kOk;
}

std::int32_t CPmcGetData::set_bulk_bindings(std::int32_t most) {
    // Any most from 1 to kMaxBulkBindings is accepted; anything else is refused and the old value
    // stays.
    if (most < 1 || most > kMaxBulkBindings) return kErrBadArgument;
    bulk_bindings_ = most;
    return kOk;
}

std::int32_t CPmcGetData::set_subtree_rows(std::uint32_t most) {
    // Any most from 1 to kMaxWalkRows is accepted; anything else is refused and the old value
    // stays.
    if (most < 1 || most > kMaxWalkRows) return kErrBadArgument;
    subtree_rows_ = most;
    return kOk;
}

// The answer becomes a row of the walk as it came (nothing is copied),
// and the next request asks its OIDs again with NULL values: the agent is
// asked by OID alone.
IPmsPdu* CPmcGetData::take_answer_as_row(std::int32_t* result) {
    std::int32_t code = kOk;
    IPmsPdu* row = pms_create_pdu(&code);
    IPmsVarBindList* next = row != nullptr ? pms_create_varbind_list(&code) : nullptr;
    if (next != nullptr) code = row->copy_header(pdu_);
    const IPmsVarBindList* answered = pdu_->get_bindings();
    // Each answered OID is cloned into next, so the next GetNext continues from where this answer
    // ended.
    for (std::uint32_t i = 0; code == kOk && answered != nullptr && i < answered->get_count(); ++i) {
        IPmsOid* oid = answered->get(i)->get_oid()->clone(&code);
        if (oid == nullptr) break;
        if (code = next->add(oid, nullptr); code != kOk) oid->release();  // the list makes the NULL value
    }
    if (code != kOk) {
        if (next != nullptr) next->release();
        if (row != nullptr) row->release();
        return fail<IPmsPdu>(result, code);
    }
    // The answered bindings move into the row only once the replacement list is complete, so a
    // failure above leaves pdu_ as it was answered.
    row->set_bindings(pdu_->take_bindings());
    pdu_->set_bindings(next);
    set_result(result, kOk);
    return row;
}

// Walks the subtree under root_oid with GetNext, one row per step. Each answer becomes a row in
// rows, and pdu_ keeps its OIDs to ask next. The walk ends with kOk on leaving the subtree, on
// noSuchName, on an exception value or on an OID not past the last one. It ends with kErrNoMemory
// after kMaxWalkRows rows. Rows added before any failure stay in rows.
std::int32_t CPmcGetData::get_data(IPmcPtrList<IPmsPdu>* rows, const char* root_oid) {
    if (rows == nullptr) return kErrBadArgument;
    if (pdu_ == nullptr || target() == nullptr) return kErrEmpty;
    std::int32_t code = kOk;
    IPmsOid* root = pms_create_oid_from_text(root_oid, &code);
    if (root == nullptr) return code;
    // With its content, the root compares with each answer's OID without
    // either being turned into text.
    if (CPmsOidValue* ours = CPmsOidValue::of(root); ours != nullptr) ours->learn_content();
    // asked starts at the root and then follows the first OID of each row, so each answer must
    // sort after the one before it.
    IPmsOid* asked = root->clone(&code);
    std::uint32_t walked = 0;
    while (code == kOk && asked != nullptr) {
        // The binding count is taken before sending, because the answer replaces the bindings.
        const std::uint32_t columns = pdu_->get_bindings() != nullptr ? pdu_->get_bindings()->get_count() : 0;
        if (code = request(pms_pdu_type::kGetNextRequest); code != kOk) break;
        const IPmsVarBindList* bindings = pdu_->get_bindings();
        const IPmsVarBind* first = bindings ? bindings->get(0) : nullptr;
        if (first == nullptr || first->get_oid() == nullptr) {
            code = kErrNotFound;
            break;
        }
        // SNMPv1 ends the view with noSuchName; any other error-status
        // (genErr, ...) ends a walk that did not finish.
        if (const std::int32_t status = pdu_->get_error_status(); status != 0) {
            if (status != kErrorStatusNoSuchName) code = kErrNotFound;
            break;
        }
        // One binding answers each binding asked; an answer with more would
        // grow every next request, one with fewer would lose columns.
        if (bindings->get_count() != columns) {
            code = kErrDecode;
            break;
        }
        // Only the first binding's OID decides whether the walk is still inside the subtree.
        const std::int32_t relation = first->get_oid()->compare(root, nullptr);
        if (relation != pms_oid_relation::kThisBelow && relation != pms_oid_relation::kOtherBelow) break;
        // An agent at the end of its MIB answers with an error, an exception
        // or the same OID again: the walk ends there instead of asking for ever.
        if (is_exception(first->get_value()) || CPmsOidValue::numeric_order(first->get_oid(), asked) <= 0) break;
        if (walked == kMaxWalkRows) {
            code = kErrNoMemory;
            break;
        }
        if (code = asked->as_value()->assign(first->get_oid()->as_value()); code != kOk) break;
        IPmsPdu* row = take_answer_as_row(&code);
        if (row == nullptr) break;
        if (code = rows->add_tail(row); code != kOk) {
            row->release();
            break;
        }
        ++walked;
    }
    if (asked != nullptr) asked->release();
    root->release();
    return code;
}

std::int32_t CPmcGetData::get_address_protocol(const char* address, P::EProtocol* protocol) {
    return pmc_address_protocol(address, protocol);
}

// On allocation failure the caller gets null and kErrNoMemory in *result.
IPmcGetData* pmc_create_get_data(std::int32_t* result) {
    auto* data = create<CPmcGetData>();
    if (data == nullptr) return fail<IPmcGetData>(result, kErrNoMemory);
    set_result(result, kOk);
    return data;
}
