/*
 * Answers Get, GetNext and GetBulk requests from a record of walked subtrees, standing in for the
 * agent. answer first matches each asked OID to a complete subtree through holding, and refuses
 * the whole request if any OID falls outside one. It then builds a new binding list by binary
 * search over each subtree's sorted bindings, exactly for a Get and successor otherwise. Past a
 * subtree's last binding, its beyond binding answers. Only a fully built list replaces the PDU's
 * bindings; on any failure the list is released and the PDU is left as it was.
 */
#include "client/subtree_record.h"

#include <algorithm>
#include <new>

#include "snmp/pdu.h"
#include "snmp/value_factory.h"
#include "tolvcomm/result_codes.h"

namespace tolv {

namespace {
// An answer made here never outgrows what agents send in one message.
constexpr std::size_t kMostAnswered = 4 * IPmcGetData::kMaxBulkBindings;

// The first binding after `oid` in the subtree, else the agent's answer
// past it.
const CPmcSubtreeRecord::Binding* successor(const CPmcSubtreeRecord::Subtree& subtree, const OidArcs& oid) {
    // upper_bound finds the first binding strictly greater than oid. With bindings .1.1 and .1.2,
    // asking .1.1 gives .1.2, while asking .1.2 falls through to beyond.
    const auto after = std::upper_bound(subtree.bindings.begin(), subtree.bindings.end(), oid,
                                        [](const OidArcs& asked, const CPmcSubtreeRecord::Binding& binding) {
                                            return asked < binding.oid;
                                        });
    return after != subtree.bindings.end() ? &*after : subtree.beyond.get();
}

const CPmcSubtreeRecord::Binding* exactly(const CPmcSubtreeRecord::Subtree& subtree, const OidArcs& oid) {
    // lower_bound gives the first binding not less than oid, which counts only when its OID is
    // equal. Otherwise the result is null.
    const auto at = std::lower_bound(subtree.bindings.begin(), subtree.bindings.end(), oid,
                                     [](const CPmcSubtreeRecord::Binding& binding, const OidArcs& asked) {
                                         return binding.oid < asked;
                                     });
    return at != subtree.bindings.end() && at->oid == oid ? &*at : nullptr;
}

// Adds (oid, a copy of value), or (oid, an exception of `tag`) when value
// is null.
std::int32_t add_answer(IPmsVarBindList* answer, const OidArcs& oid, const IPmsValue* value, std::int32_t tag) {
    std::int32_t code = kOk;
    // name and copy are released here only when some step failed, since then the list did not take
    // them.
    IPmsOid* name = pms_create_oid(&code);
    if (name == nullptr) return code != kOk ? code : kErrNoMemory;
    for (std::size_t i = 0; code == kOk && i < oid.size(); ++i) code = name->append(oid[i]);
    IPmsValue* copy = nullptr;
    // A null value means the agent answered with an exception, made fresh from tag.
    if (code == kOk) copy = value != nullptr ? value->clone(&code) : pms_create_value(tag, &code);
    if (copy == nullptr && code == kOk) code = kErrNoMemory;
    if (code == kOk) code = answer->add(name, copy);
    if (code != kOk) {
        name->release();
        if (copy != nullptr) copy->release();
    }
    return code;
}

std::int32_t add_binding(IPmsVarBindList* answer, const CPmcSubtreeRecord::Binding& binding) {
    // A binding with no value is answered as endOfMibView.
    return add_answer(answer, binding.oid, binding.value.get(), pms_tag::kEndOfMibView);
}
}  // namespace

OidArcs arcs_of(const IPmsOid* oid) {
    OidArcs arcs;
    // A null OID gives empty arcs.
    if (oid == nullptr) return arcs;
    const IPmsValue* value = oid->as_value();
    const std::uint32_t count = value->get_count();
    arcs.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) arcs.push_back(value->get_element(i, nullptr));
    return arcs;
}

bool starts_with(const OidArcs& oid, const OidArcs& root) {
    // The OID equal to root counts too. For example, 1.3.6.1.2 starts with itself, and 1.3.6.1.2.1
    // starts with 1.3.6.1.2.
    return oid.size() >= root.size() && std::equal(root.begin(), root.end(), oid.begin());
}

std::uint32_t CPmcSubtreeRecord::get_complete_count() const {
    return static_cast<std::uint32_t>(
        std::count_if(subtrees.begin(), subtrees.end(), [](const Subtree& subtree) { return subtree.complete(); }));
}

const CPmcSubtreeRecord::Subtree* CPmcSubtreeRecord::holding(const OidArcs& oid, bool below_root) const {
    for (const Subtree& subtree : subtrees) {
        // Incomplete subtrees never answer. When subtrees overlap, the first complete one in
        // record order wins.
        if (subtree.complete() && starts_with(oid, subtree.root) && (!below_root || oid.size() > subtree.root.size())) {
            return &subtree;
        }
    }
    return nullptr;
}

bool CPmcSubtreeRecord::answer(IPmsPdu* pdu, std::int32_t* result) const {
    *result = kOk;
    const std::int32_t type = pdu->get_type();
    if (type != pms_pdu_type::kGetRequest && type != pms_pdu_type::kGetNextRequest &&
        type != pms_pdu_type::kGetBulkRequest) {
        return false;
    }
    const IPmsVarBindList* asked = pdu->get_bindings();
    // With widest_answered at 0, no request is ever answered from the record.
    if (asked == nullptr || asked->get_count() == 0 || asked->get_count() > widest_answered) return false;
    std::vector<std::pair<OidArcs, const Subtree*>> questions;
    try {
        for (std::uint32_t i = 0; i < asked->get_count(); ++i) {
            OidArcs oid = arcs_of(asked->get(i)->get_oid());
            // For a Get, the root itself is excluded, because the walk never reads it.
            const Subtree* subtree = holding(oid, type == pms_pdu_type::kGetRequest);
            if (subtree == nullptr) return false;
            questions.emplace_back(std::move(oid), subtree);
        }
    } catch (const std::bad_alloc&) {
        *result = kErrNoMemory;
        return false;
    }

    std::int32_t code = kOk;
    IPmsVarBindList* answer = pms_create_varbind_list(&code);
    if (answer == nullptr) {
        *result = code != kOk ? code : kErrNoMemory;
        return false;
    }
    // The successor of `oid`; at the end of the agent's view, the OID asked
    // with endOfMibView, as agents answer.
    const auto add_next = [&](const OidArcs& oid, const Binding& next) {
        // The asked OID is echoed with endOfMibView, not beyond's OID, matching what agents send
        // at the end of their view.
        const bool view_ends = next.value == nullptr || next.value->get_type() == pms_tag::kEndOfMibView;
        return view_ends ? add_answer(answer, oid, nullptr, pms_tag::kEndOfMibView) : add_binding(answer, next);
    };
    const auto next_of = [&](std::size_t at) {
        const auto& [oid, subtree] = questions[at];
        return add_next(oid, *successor(*subtree, oid));
    };
    if (type == pms_pdu_type::kGetRequest) {
        // An instance the walk did not see may still be the agent's to give
        // (agents leave objects out of a walk): asked of it.
        for (const auto& [oid, subtree] : questions) {
            // Every OID is checked before any is added, so a Get that is only partly known leaves
            // the PDU untouched for the agent.
            if (exactly(*subtree, oid) == nullptr) {
                answer->release();
                return false;
            }
        }
        for (std::size_t i = 0; code == kOk && i < questions.size(); ++i) {
            const auto& [oid, subtree] = questions[i];
            code = add_binding(answer, *exactly(*subtree, oid));
        }
    } else if (type == pms_pdu_type::kGetNextRequest) {
        for (std::size_t i = 0; code == kOk && i < questions.size(); ++i) code = next_of(i);
    } else {
        // GetBulk: non-repeaters and max-repetitions stand in the
        // error-status and error-index.
        const std::size_t non_repeaters =
            std::min<std::size_t>(static_cast<std::size_t>(std::max(pdu->get_error_status(), 0)), questions.size());
        // Negative header values count as 0. If error-status is 5 with 3 questions, all 3 are
        // non-repeaters and no rows follow.
        const auto repetitions = static_cast<std::size_t>(std::max(pdu->get_error_index(), 0));
        for (std::size_t i = 0; code == kOk && i < non_repeaters; ++i) code = next_of(i);
        // Each repeater walks on from its own answer. Past its subtree the
        // record knows no more: the answer ends there, as an answer cut
        // short (which agents may send).
        std::vector<const Binding*> reached(questions.size(), nullptr);
        bool known = true;
        for (std::size_t row = 0; code == kOk && known && row < repetitions; ++row) {
            // A row is started only if all of its repeaters fit under kMostAnswered, so growth
            // stops at a whole row.
            if (answer->get_count() + questions.size() - non_repeaters > kMostAnswered) break;
            for (std::size_t j = non_repeaters; code == kOk && j < questions.size(); ++j) {
                const auto& [oid, subtree] = questions[j];
                // A repeater already answered with beyond has nothing known past it. The answer
                // stops here, mid-row if needed, and known ends the outer loop.
                if (reached[j] == subtree->beyond.get() && reached[j] != nullptr) {
                    known = false;
                    break;
                }
                // The first row asks from the question's OID, and later rows from the binding
                // reached in the previous row.
                const OidArcs& from = reached[j] != nullptr ? reached[j]->oid : oid;
                const Binding* next = successor(*subtree, from);
                code = add_next(from, *next);
                reached[j] = next;
            }
        }
    }
    if (code != kOk) {
        answer->release();
        *result = code;
        return false;
    }
    // The request's old bindings are released before the answer's list takes their place.
    if (IPmsVarBindList* request = pdu->take_bindings(); request != nullptr) request->release();
    pdu->set_bindings(answer);
    pdu->set_type(pms_pdu_type::kResponse);
    // These fields held non-repeaters and max-repetitions for a GetBulk, so they are cleared, as
    // in an answer without error.
    pdu->set_error_status(0);
    pdu->set_error_index(0);
    return true;
}

}  // namespace tolv
