#include "client/subtree_walk.h"

#include <algorithm>
#include <new>
#include <vector>

#include "snmp/value_factory.h"
#include "tolvcomm/result_codes.h"

namespace tolv {

namespace {
using Subtree = CPmcSubtreeRecord::Subtree;

bool is_exception(const IPmsValue* value) {
    const std::int32_t type = value != nullptr ? value->get_type() : 0;
    return type == pms_tag::kNoSuchObject || type == pms_tag::kNoSuchInstance || type == pms_tag::kEndOfMibView;
}

struct Walking {
    OidArcs last;        // asked on from here (the root at first)
    bool ended = false;  // read to its end, or given up
};

// The next request: the OID each asked subtree got to, with NULL values.
std::int32_t ask(IPmsPdu* request, const std::vector<Walking>& walking, const std::vector<std::size_t>& asked,
                 std::int32_t rows) {
    std::int32_t code = kOk;
    IPmsVarBindList* bindings = pms_create_varbind_list(&code);
    if (bindings == nullptr) return code != kOk ? code : kErrNoMemory;
    for (std::size_t at : asked) {
        IPmsOid* oid = pms_create_oid(&code);
        if (oid == nullptr) break;
        for (std::uint32_t arc : walking[at].last) {
            if (code = oid->append(arc); code != kOk) break;
        }
        if (code == kOk) code = bindings->add(oid, nullptr);  // the list makes the NULL value
        if (code != kOk) {
            oid->release();
            break;
        }
    }
    if (code != kOk) {
        bindings->release();
        return code != kOk ? code : kErrNoMemory;
    }
    if (IPmsVarBindList* before = request->take_bindings(); before != nullptr) before->release();
    request->set_bindings(bindings);
    request->set_error_status(0);     // non-repeaters
    request->set_error_index(rows);  // max-repetitions
    return kOk;
}

// Takes one answered binding for its subtree. Only endOfMibView, or an
// object past the subtree (after its last answer), ends it read whole; any
// other exception leaves it unread (agents give none in a GetBulk answer).
void take(IPmsPdu* answer, Subtree& subtree, Walking& walking) {
    IPmsOid* answered_oid = nullptr;
    IPmsValue* answered_value = nullptr;
    answer->pop_front(&answered_oid, &answered_value);
    CPmcSubtreeRecord::HeldValue value(answered_value);
    OidArcs oid = arcs_of(answered_oid);
    if (answered_oid != nullptr) answered_oid->release();
    if (walking.ended) return;  // a row past the subtree's end
    walking.ended = true;
    if (value && value->get_type() == pms_tag::kEndOfMibView) {
        subtree.beyond = std::make_unique<CPmcSubtreeRecord::Binding>(
            CPmcSubtreeRecord::Binding{std::move(walking.last), std::move(value)});
        return;
    }
    if (!value || is_exception(value.get()) || oid <= walking.last) return;
    if (!starts_with(oid, subtree.root)) {
        subtree.beyond = std::make_unique<CPmcSubtreeRecord::Binding>(
            CPmcSubtreeRecord::Binding{std::move(oid), std::move(value)});
        return;
    }
    // A subtree that never ends is not read whole.
    if (subtree.bindings.size() >= IPmcGetData::kMaxWalkRows) return;
    walking.ended = false;
    walking.last = oid;
    subtree.bindings.push_back({std::move(oid), std::move(value)});
}

// An answer in which each subtree asked moves forwards, row after row,
// until it leaves the subtree: one that does not (rows out of order, an
// answer that repeats itself) is not taken at all.
bool moves_forwards(const IPmsVarBindList* answered, const std::vector<Subtree>& subtrees,
                    const std::vector<Walking>& walking, const std::vector<std::size_t>& asked) {
    std::vector<OidArcs> last;
    for (std::size_t at : asked) last.push_back(walking[at].last);
    std::vector<bool> left(asked.size(), false);
    for (std::uint32_t k = 0; k < answered->get_count(); ++k) {
        const std::size_t column = k % asked.size();
        if (left[column]) continue;
        const IPmsVarBind* binding = answered->get(k);
        const IPmsValue* value = binding->get_value();
        if (value != nullptr && value->get_type() == pms_tag::kEndOfMibView) {
            left[column] = true;
            continue;
        }
        OidArcs oid = arcs_of(binding->get_oid());
        if (oid <= last[column]) return false;
        left[column] = !starts_with(oid, subtrees[asked[column]].root);
        last[column] = std::move(oid);
    }
    return true;
}
}  // namespace

std::int32_t read_subtrees(IPmsPdu* request, const SubtreeExchange& exchange, std::int32_t max_repetitions,
                           CPmcSubtreeRecord* record) try {
    const IPmsVarBindList* roots = request->get_bindings();
    if (roots == nullptr || roots->get_count() == 0 || max_repetitions <= 0) return kErrBadArgument;
    std::vector<Walking> walking;
    for (std::uint32_t i = 0; i < roots->get_count(); ++i) {
        OidArcs root = arcs_of(roots->get(i)->get_oid());
        walking.push_back({root, false});
        record->subtrees.push_back({std::move(root), {}, nullptr});
    }
    // What the agent takes: rows of a subtree in one request (halved by
    // tooBig), subtrees in one request (halved by an error-status, by
    // tooBig at one row, or by a request too large). An answer cut short
    // is the agent's to make: the next request asks on from where each
    // subtree got to.
    std::int32_t most_rows = max_repetitions;
    std::size_t most_subtrees = walking.size();
    bool set_aside = false;
    std::vector<std::size_t> asked;
    // Every exchange moves some subtree on or asks for less; an agent that
    // makes it go on for ever is stopped all the same.
    const std::uint32_t most_exchanges = 4 * IPmcGetData::kMaxWalkRows + 64;
    while (record->exchanges < most_exchanges) {
        asked.clear();
        const std::size_t widest = std::min<std::size_t>(most_subtrees, IPmcGetData::kMaxBulkBindings);
        for (std::size_t at = 0; at < walking.size() && asked.size() < widest; ++at) {
            if (!walking[at].ended) asked.push_back(at);
        }
        if (asked.empty()) return kOk;
        const std::int32_t rows = std::clamp<std::int32_t>(
            static_cast<std::int32_t>(IPmcGetData::kMaxBulkBindings / asked.size()), 1, most_rows);
        if (const std::int32_t code = ask(request, walking, asked, rows); code != kOk) return code;
        std::int32_t code = exchange(request, pms_pdu_type::kGetBulkRequest);
        record->exchanges += 1;
        // Agents refuse a request of more bindings than they take with an
        // error-status (often genErr): fewer subtrees, then fewer rows.
        if (code == kOk && request->get_error_status() != 0) code = kErrNotFound;
        const bool refused = code == kErrNotFound || code == kErrRequestTooLarge;
        if (code == kErrTooBig && rows > 1) {
            most_rows = std::max(1, rows / 2);
            continue;
        }
        if ((refused || code == kErrTooBig) && asked.size() > 1) {
            most_subtrees = std::max<std::size_t>(1, asked.size() / 2);
            continue;
        }
        if (code == kErrNotFound && rows > 1) {
            most_rows = std::max(1, rows / 2);
            continue;
        }
        // One subtree the agent fails to read, even a row at a time (an
        // object it cannot give): that one is left unread, once, and the
        // others are asked as at first.
        if (code == kErrNotFound && !set_aside) {
            set_aside = true;
            walking[asked.front()].ended = true;
            most_rows = max_repetitions;
            most_subtrees = walking.size();
            continue;
        }
        if (code != kOk) return code;
        const IPmsVarBindList* answered = request->get_bindings();
        const std::size_t count = answered != nullptr ? answered->get_count() : 0;
        if (count == 0 || count > asked.size() * static_cast<std::size_t>(rows)) return kErrDecode;
        if (!moves_forwards(answered, record->subtrees, walking, asked)) {
            for (std::size_t at : asked) walking[at].ended = true;  // left unread
            continue;
        }
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t at = asked[k % asked.size()];
            take(request, record->subtrees[at], walking[at]);
        }
    }
    return kErrDecode;
} catch (const std::bad_alloc&) {
    return kErrNoMemory;
}

}  // namespace tolv
