// CPmcSubtreeRecord: the bindings of some subtrees of one agent, as a walk
// read them (subtree_walk.h), and the agent's own answers to requests
// within those subtrees, made from them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/allocation.h"
#include "tolvcomm/get_data.h"
#include "tolvcomm/pdu.h"

namespace tolv {

// An OID as its arcs: compared as vectors, arcs order OIDs as agents do.
using OidArcs = std::vector<std::uint32_t>;
OidArcs arcs_of(const IPmsOid* oid);
// `oid` is `root` or lies below it.
bool starts_with(const OidArcs& oid, const OidArcs& root);

class CPmcSubtreeRecord final : public IPmcSubtreeRecord, public PooledObject {
public:
    struct ValueReleaser {
        void operator()(IPmsValue* value) const { value->release(); }
    };
    using HeldValue = std::unique_ptr<IPmsValue, ValueReleaser>;
    struct Binding {
        OidArcs oid;
        HeldValue value;
    };
    struct Subtree {
        OidArcs root;
        std::vector<Binding> bindings;  // in the agent's order, which is increasing
        // The agent's answer past the subtree's last binding (its next
        // object, or endOfMibView): set once the subtree was read whole.
        std::unique_ptr<Binding> beyond;
        bool complete() const { return beyond != nullptr; }
    };

    void release() override { delete this; }
    std::uint32_t get_subtree_count() const override { return static_cast<std::uint32_t>(subtrees.size()); }
    std::uint32_t get_complete_count() const override;
    std::uint32_t get_exchange_count() const override { return exchanges; }

    // Answers `pdu` (a Get, GetNext or GetBulk) in place as the agent did,
    // when every OID it asks lies in a complete subtree (for a Get, is an
    // object the walk saw) and it asks no more OIDs than a request the
    // agent answered: its bindings become the answer's, its error-status and
    // error-index 0. false, and the PDU untouched, otherwise; *result is -3
    // without memory.
    bool answer(IPmsPdu* pdu, std::int32_t* result) const;

    std::vector<Subtree> subtrees;
    std::uint32_t exchanges = 0;
    // The most OIDs of a request the agent answered while the record was
    // read: a request of more is its to answer (agents refuse requests of
    // more OIDs than they take).
    std::size_t widest_answered = 0;
    // The agent read (its address, port, the SNMP version and community the
    // requests went out with): only requests to it, sent so, are answered.
    std::string agent;

private:
    // The complete subtree `oid` lies in, the root itself included unless
    // `below_root` (a Get: the walk never reads the root itself); null
    // when none.
    const Subtree* holding(const OidArcs& oid, bool below_root) const;
};

}  // namespace tolv
