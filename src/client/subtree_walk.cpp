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

// The subtrees of one table (roots with the same entry: all but the last
// arc), in the order they were given. A scalar group is a table too.
struct Table {
    OidArcs entry;
    std::vector<std::size_t> subtrees;
};

std::vector<Table> tables_of(const std::vector<Subtree>& subtrees) {
    std::vector<Table> tables;
    for (std::size_t at = 0; at < subtrees.size(); ++at) {
        const OidArcs& root = subtrees[at].root;
        OidArcs entry(root.begin(), root.end() - (root.empty() ? 0 : 1));
        auto table = std::find_if(tables.begin(), tables.end(), [&](const Table& t) { return t.entry == entry; });
        if (table == tables.end()) table = tables.insert(tables.end(), Table{std::move(entry), {}});
        table->subtrees.push_back(at);
    }
    return tables;
}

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

// The columns of an answer (the first `count` bindings, whole rows) that
// break GetBulk's rules: OIDs that go backwards or repeat, an exception
// other than endOfMibView, or endOfMibView where the same answer holds an
// object past the OID it answers (the agent's view did not end there).
std::vector<bool> broken_columns(const IPmsVarBindList* answered, std::size_t count,
                                 const std::vector<Subtree>& subtrees, const std::vector<Walking>& walking,
                                 const std::vector<std::size_t>& asked) {
    const std::size_t columns = asked.size();
    std::vector<bool> broken(columns, false);
    std::vector<bool> left(columns, false);
    std::vector<OidArcs> last;
    for (std::size_t at : asked) last.push_back(walking[at].last);
    std::vector<bool> view_ended(columns, false);  // endOfMibView after last[column]
    OidArcs furthest;  // the greatest OID the answer gives a value of
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t column = k % columns;
        const IPmsVarBind* binding = answered->get(static_cast<std::uint32_t>(k));
        const IPmsValue* value = binding->get_value();
        OidArcs oid = arcs_of(binding->get_oid());
        if (value != nullptr && !is_exception(value) && oid > furthest) furthest = oid;
        if (left[column] || broken[column]) continue;
        if (value != nullptr && value->get_type() == pms_tag::kEndOfMibView) {
            left[column] = view_ended[column] = true;
            continue;
        }
        if (value == nullptr || is_exception(value) || oid <= last[column]) {
            broken[column] = true;
            continue;
        }
        left[column] = !starts_with(oid, subtrees[asked[column]].root);
        last[column] = std::move(oid);
    }
    for (std::size_t column = 0; column < columns; ++column) {
        if (view_ended[column] && furthest > last[column]) broken[column] = true;
    }
    return broken;
}

// Takes one answered binding for its subtree. endOfMibView, or an object
// past the subtree, ends it read whole; a subtree that goes on past
// `most_rows` bindings is given up (left unread).
void take(IPmsPdu* answer, Subtree& subtree, Walking& walking, std::uint32_t most_rows) {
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
    if (!starts_with(oid, subtree.root)) {
        subtree.beyond = std::make_unique<CPmcSubtreeRecord::Binding>(
            CPmcSubtreeRecord::Binding{std::move(oid), std::move(value)});
        return;
    }
    if (subtree.bindings.size() >= most_rows) return;  // a subtree that never ends
    walking.ended = false;
    walking.last = oid;
    subtree.bindings.push_back({std::move(oid), std::move(value)});
}
}  // namespace

std::int32_t read_subtrees(IPmsPdu* request, const SubtreeExchange& exchange, const SubtreeLimits& limits,
                           CPmcSubtreeRecord* record) try {
    const IPmsVarBindList* roots = request->get_bindings();
    if (roots == nullptr || roots->get_count() == 0 || limits.max_repetitions <= 0 || limits.bindings <= 0) {
        return kErrBadArgument;
    }
    std::vector<Walking> walking;
    for (std::uint32_t i = 0; i < roots->get_count(); ++i) {
        OidArcs root = arcs_of(roots->get(i)->get_oid());
        walking.push_back({root, false});
        record->subtrees.push_back({std::move(root), {}, nullptr});
    }
    const std::vector<Table> tables = tables_of(record->subtrees);
    const auto unread = [&](const Table& table) {
        std::size_t count = 0;
        for (std::size_t at : table.subtrees) count += !walking[at].ended;
        return count;
    };
    // Left to the agent: a table's subtrees are not answered from the record.
    const auto set_aside = [&](const Table& table) {
        for (std::size_t at : table.subtrees) {
            walking[at].ended = true;
            record->subtrees[at].bindings.clear();
            record->subtrees[at].beyond.reset();
        }
    };
    const auto budget = static_cast<std::size_t>(limits.bindings);
    // What the agent takes: rows of a subtree in one request (halved by
    // tooBig), tables in one request (halved by an error-status, by tooBig
    // at one row, or by a request too large). An answer cut short is the
    // agent's to make: the next request asks on from where each subtree got
    // to.
    std::int32_t most_rows = limits.max_repetitions;
    std::size_t most_tables = tables.size();
    bool failed_alone = false;
    std::vector<const Table*> asked_tables;
    std::vector<std::size_t> asked;
    // Every exchange moves some subtree on or asks for less; an agent that
    // makes it go on for ever is stopped all the same.
    const std::uint64_t most_exchanges = 4ull * limits.rows + 64 + 8 * tables.size();
    while (record->exchanges < most_exchanges) {
        // Whole tables, as many as the budget holds: one answer gives all
        // of a table's columns at the same rows, so no row mixes two
        // moments of the agent. A table wider than the budget is left to
        // the agent (read then as any table is).
        asked_tables.clear();
        asked.clear();
        for (const Table& table : tables) {
            const std::size_t width = unread(table);
            if (width == 0) continue;
            if (width > budget) {
                set_aside(table);
                continue;
            }
            if (asked_tables.size() == most_tables || asked.size() + width > budget) continue;
            asked_tables.push_back(&table);
            for (std::size_t at : table.subtrees) {
                if (!walking[at].ended) asked.push_back(at);
            }
        }
        if (asked.empty()) return kOk;
        const std::int32_t rows =
            std::clamp<std::int32_t>(static_cast<std::int32_t>(budget / asked.size()), 1, most_rows);
        if (const std::int32_t code = ask(request, walking, asked, rows); code != kOk) return code;
        std::int32_t code = exchange(request, pms_pdu_type::kGetBulkRequest);
        record->exchanges += 1;
        // Agents refuse a request of more bindings than they take with an
        // error-status (often genErr): fewer tables, then fewer rows.
        if (code == kOk && request->get_error_status() != 0) code = kErrNotFound;
        const bool refused = code == kErrNotFound || code == kErrRequestTooLarge;
        const IPmsVarBindList* answered = code == kOk ? request->get_bindings() : nullptr;
        const std::size_t count = answered != nullptr ? answered->get_count() : 0;
        // An answer without a whole row is too big for the agent, as tooBig.
        if (code == kOk && count != 0 && count < asked.size()) code = kErrTooBig;
        if (code == kErrTooBig && rows > 1) {
            most_rows = std::max(1, rows / 2);
            continue;
        }
        if ((refused || code == kErrTooBig) && asked_tables.size() > 1) {
            most_tables = std::max<std::size_t>(1, asked_tables.size() / 2);
            continue;
        }
        if (code == kErrNotFound && rows > 1) {
            most_rows = std::max(1, rows / 2);
            continue;
        }
        // One table the agent fails to read, even alone a row at a time (an
        // object it cannot give, more columns than it takes): that one is
        // left to the agent, once, and the others are asked as at first.
        if ((code == kErrNotFound || code == kErrTooBig) && !failed_alone) {
            failed_alone = true;
            set_aside(*asked_tables.front());
            most_rows = limits.max_repetitions;
            most_tables = tables.size();
            continue;
        }
        if (code != kOk) return code;
        if (count == 0 || count > asked.size() * static_cast<std::size_t>(rows)) return kErrDecode;
        record->widest_answered = std::max(record->widest_answered, asked.size());
        // Whole rows only: the columns of a row cut off are asked again
        // together.
        const std::size_t whole = count - count % asked.size();
        // A table with a column whose answer breaks the rules is left to
        // the agent, whose GetNext reads it.
        const std::vector<bool> broken = broken_columns(answered, whole, record->subtrees, walking, asked);
        for (const Table* table : asked_tables) {
            for (std::size_t at : table->subtrees) {
                const auto column = std::find(asked.begin(), asked.end(), at);
                if (column != asked.end() && broken[static_cast<std::size_t>(column - asked.begin())]) {
                    set_aside(*table);
                    break;
                }
            }
        }
        for (std::size_t k = 0; k < whole; ++k) {
            const std::size_t at = asked[k % asked.size()];
            take(request, record->subtrees[at], walking[at], limits.rows);
        }
    }
    return kErrDecode;
} catch (const std::bad_alloc&) {
    return kErrNoMemory;
}

}  // namespace tolv
