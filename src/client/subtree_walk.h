// A walk of several subtrees at once with GetBulk, each to its own end,
// into a CPmcSubtreeRecord: the way to read many small tables and scalars
// of one agent in a few exchanges (IPmcGetData::record_subtrees).
//
// Each request carries every subtree not yet read to its end (non-repeaters
// 0, at most kMaxBulkBindings of them), asked on from its own last answer,
// with as many rows as kMaxBulkBindings allows. A subtree ends read whole at
// endOfMibView or at the agent's first answer past it (kept as the answer
// past its end). The walk adapts to the agent: an answer cut short is the
// agent's to make (the next request asks on from where each subtree got
// to); tooBig halves the rows, and at one row the subtrees asked; an
// error-status (agents refuse a request of more OIDs than they take with
// genErr) or a request too large for the message size halves the subtrees
// asked, then the rows. A subtree the agent fails even alone and a row at a
// time is left unread, once, and the others read on. An agent that fails
// otherwise (no answer, a second such subtree, an answer that cannot be
// one) ends the walk with its code: what was read stays in the record, and
// the subtrees not read to their end are not answered from it. A subtree
// whose answers do not move forwards, gives an exception other than
// endOfMibView, or never ends (kMaxWalkRows bindings) is left unread; so is
// every subtree of an answer whose rows are out of order.
#pragma once

#include <cstdint>
#include <functional>

#include "client/subtree_record.h"
#include "tolvcomm/pdu.h"

namespace tolv {

// Sends `request` as a PDU of `type`; its answer replaces its bindings.
using SubtreeExchange = std::function<std::int32_t(IPmsPdu* request, std::int32_t type)>;

// The subtrees are the OIDs of `request`'s bindings; max_repetitions (above
// 0) caps the rows of one subtree a request asks for.
std::int32_t read_subtrees(IPmsPdu* request, const SubtreeExchange& exchange, std::int32_t max_repetitions,
                           CPmcSubtreeRecord* record);

}  // namespace tolv
