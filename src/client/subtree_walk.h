// A walk of several subtrees at once with GetBulk, each to its own end,
// into a CPmcSubtreeRecord: the way to read many small tables and scalars
// of one agent in a few exchanges (IPmcGetData::record_subtrees).
//
// The subtrees are grouped into tables (roots with the same entry: all but
// the last arc). Each request carries whole tables: every subtree of a
// table not yet read to its end, asked on from its own last answer, with as
// many rows as the binding budget allows (non-repeaters 0; columns times
// rows never above it), so one answer gives a table's columns at the same
// rows and no row mixes two moments of the agent; an answer is taken in
// whole rows only. A subtree ends read whole at endOfMibView or at the
// agent's first answer past it (kept as the answer past its end). The walk
// adapts to the agent: an answer cut short is the agent's to make (the next
// request asks on from where each subtree got to); tooBig halves the rows,
// and at one row the tables asked; an error-status (agents refuse a request
// of more OIDs than they take with genErr) or a request too large for the
// message size halves the tables asked, then the rows. Some tables are left
// to the agent, not answered from the record, so that the table walk reads
// them as it reads any table: one wider than the budget; one the agent
// fails even alone and a row at a time (once; the others read on); one
// with a column whose answer breaks GetBulk's rules (OIDs that go backwards
// or repeat, noSuchInstance or noSuchObject, endOfMibView where the same
// answer shows objects past it), which the table walk's GetNext then reads. A subtree that never
// ends (more bindings than the row bound) is left unread. An agent that
// fails otherwise (no answer, a second such table, an answer that cannot be
// one) ends the walk with its code: what was read stays in the record, and
// the subtrees not read to their end are not answered from it.
#pragma once

#include <cstdint>
#include <functional>

#include "client/subtree_record.h"
#include "tolvcomm/pdu.h"

namespace tolv {

// Sends `request` as a PDU of `type`; its answer replaces its bindings.
using SubtreeExchange = std::function<std::int32_t(IPmsPdu* request, std::int32_t type)>;

struct SubtreeLimits {
    std::int32_t max_repetitions;  // rows of one subtree a request asks for (above 0)
    std::int32_t bindings;         // bindings a request asks for at most (subtrees times rows)
    std::uint32_t rows;            // bindings read of one subtree at most
};

// The subtrees are the OIDs of `request`'s bindings.
std::int32_t read_subtrees(IPmsPdu* request, const SubtreeExchange& exchange, const SubtreeLimits& limits,
                           CPmcSubtreeRecord* record);

}  // namespace tolv
