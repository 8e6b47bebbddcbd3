/*
 * Answers one /probe request. ProbeAccess decides from the target, the auth parameter, the
 * Authorization header and the client's address whether the probe may go on. A refusal is logged
 * and sent as one line of plain text, with Retry-After when the decision carries a wait. An
 * allowed probe also needs a free SNMP turn before poll_printer reads the printer and
 * probe_metrics writes the answer.
 */
#include "serve/serve_probe.h"

#include "serve/fleet/printer_poll.h"
#include "serve/fleet/probe_metrics.h"
#include "serve/serve_log.h"

namespace tolv::tool {

namespace {
void refuse_probe(const Request& request, Response& response, const Refusal& refusal,
                  const std::string& target) {
    // The logged request names only the target; the auth value and the Authorization header stay
    // out of the log.
    log_refusal(request.remote_addr, request.method + " " + request.path + "?target=" + target, refusal.status,
                refusal.reason);
    response.status = refusal.status;
    response.set_content(refusal.reason + "\n", "text/plain; charset=utf-8");
}
}  // namespace

void answer_probe(const Request& request, Response& response, ProbeAccess& access,
                  SnmpTurns& turns) {
    const std::string target = request.get_param_value("target");
    const ProbeDecision decision = access.decide(target, request.get_param_value("auth"),
                                                 request.get_header_value("Authorization"), request.remote_addr);
    if (decision.refusal) {
        if (decision.retry_after.count() > 0) {
            // Rounds up to whole seconds, so a wait of 1.2 s becomes 2 and any wait above zero is
            // at least 1.
            response.set_header("Retry-After",
                                std::to_string(std::chrono::ceil<std::chrono::seconds>(decision.retry_after).count()));
        }
        return refuse_probe(request, response, decision.refusal, target);
    }
    // The Turn lives to the end of the function, so the turn is held for the whole poll and given
    // back on return or on an exception.
    const Turn turn(turns);
    if (!turn) {
        return refuse_probe(request, response, {503, kBusy}, target);
    }
    // The address and SNMP options come from the access decision; the low fraction comes from the
    // access settings.
    const PrinterPoll poll = poll_printer(decision.address, decision.options, {.with_page = false,
                                                                               .low_fraction = access.low_fraction(),
                                                                               .refused_bulk = false,
                                                                               .last_answer = nullptr});
    response.set_content(probe_metrics(decision.address, poll, WallClock::now()),
                         "text/plain; version=0.0.4; charset=utf-8");
}

}  // namespace tolv::tool
