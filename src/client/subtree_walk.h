// A walk of several subtrees at once with GetBulk, each to its own end,
// into a CPmcSubtreeRecord: the way to read many small tables and scalars
// of one agent in a few exchanges (IPmcGetData::record_subtrees).
//
// Each request carries every subtree not yet read to its end (non-repeaters
// 0), asked on from its own last answer, with as many rows as
// kMaxBulkBindings allows. A subtree ends at the agent's first answer
// outside it (kept as the answer past its end) or at endOfMibView. The
// walk adapts to the agent: an answer cut short asks for as many rows as
// the agent fitted (and fewer subtrees, when it fitted less than one row
// of each); tooBig halves the rows, and at one row the subtrees asked; a
// request too large for the message size asks fewer subtrees. An agent
// that fails (no answer, an error-status, an answer that cannot be one)
// ends the walk with its code: what was read stays in the record, and the
// subtrees not read to their end are not answered from it.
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
