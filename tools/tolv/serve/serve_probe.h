// GET /probe?target=ADDRESS[&auth=NAME] of tolv serve: reads one printer
// now and answers its metrics (fleet/probe_metrics.h), so that Prometheus
// may hold the list of printers and split it over several servers. Who
// may probe what: probe_access.h. A probe takes one of the turns of the
// requests that talk SNMP (snmp_turns.h), so a flood of probes leaves the
// workers that the pages and /metrics need. A refusal is one line of
// text, and a line of the log (never with the token).
#pragma once

#include "serve/http/http_exchange.h"

#include "serve/probe_access.h"
#include "serve/snmp_turns.h"

namespace tolv::tool {

void answer_probe(const Request& request, Response& response, ProbeAccess& access,
                  SnmpTurns& turns);

}  // namespace tolv::tool
