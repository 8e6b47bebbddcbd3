// An agent for the scripted socket library that serves a table of objects
// in OID order: Get and GetNext as an SNMPv1 agent answers them (noSuchName
// past the end, unless told to answer the asked OIDs back), GetBulk as an
// SNMPv2c agent (endOfMibView past the end), with the faults a real device
// can show scripted in.
//
//     FakeNetwork network;
//     TableAgent agent(network, {{"1.3.6.1.2.1.1.5.0", "printer"}});
//     agent.put("1.3.6.1.2.1.25.2.2.0", "524288", pms_tag::kInteger);
//     agent.silent_under("1.3.6.1.2.1.1.6");  // requests for sysLocation time out
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "agent_double.h"
#include "fake_network.h"

namespace tolv::testing {

class TableAgent {
public:
    // Values given as plain texts are OCTET STRINGs.
    explicit TableAgent(FakeNetwork& network, const std::map<std::string, std::string>& objects = {},
                        bool v1_end = true);

    void put(const std::string& oid, const std::string& value, std::int32_t tag = 4);
    // Every object of an snmpsimd .snmprec file (hex values as their bytes;
    // lines with a variation module are left out); false when it cannot be read.
    bool load(const std::string& snmprec_path);
    // Each answer passes through `change` before it arrives; an answer left
    // without bytes does not arrive.
    void change_answers(std::function<void(Datagram&)> change) { change_ = std::move(change); }
    void remove(const std::string& oid);
    // Requests whose first OID lies under `prefix` get no answer.
    void silent_under(const std::string& prefix) { silent_.push_back(prefix); }
    // A table entry whose rows never end: GetNext (and each row of a
    // GetBulk) of a column under `entry` answers its row 1, of row n the
    // row n + 1 (INTEGER 1 each).
    void endless_under(const std::string& entry) { endless_ = entry; }
    // GetBulk as agents answer it when it does not fit their message: at
    // most `bindings` bindings an answer (cut short), or tooBig when the
    // whole answer would hold more than `too_big_above`.
    void cut_bulk_at(std::size_t bindings) { bulk_cut_ = bindings; }
    void too_big_above(std::size_t bindings) { bulk_too_big_ = bindings; }
    // Agents that do not take GetBulk: from the `after`-th GetBulk on, an
    // answer with this error-status (genErr 5, noSuchName 2), or none at
    // all for -1.
    void refuse_bulk(std::int32_t status, std::size_t after = 0) {
        bulk_refusal_ = status;
        bulk_refused_after_ = after;
    }

    // Agents that take at most `oids` OIDs a GetBulk answer a larger one
    // with genErr; refuse_over: any request (Get, GetNext, GetBulk).
    void refuse_bulk_over(std::size_t oids) { bulk_most_oids_ = oids; }
    void refuse_over(std::size_t oids) { most_oids_ = oids; }
    // An object that walks (GetNext, GetBulk) pass over, but a Get answers.
    void hide_from_walks(const std::string& oid) { hidden_.insert(oid); }

    // An object the agent fails to read: a GetNext or GetBulk whose answer
    // would hold it gets genErr instead.
    void fail_at(const std::string& oid) { failing_.insert(oid); }

    // GetBulk answers that break the protocol in the column asked under
    // `column` (GetNext reads it right): its second row repeats the first,
    // goes back to the OID asked, is endOfMibView (and so are the rows
    // after it), or is noSuchInstance.
    enum class BulkFault { kNone, kRepeat, kBackwards, kEndOfView, kNoSuchInstance };
    void break_bulk(BulkFault fault, const std::string& column) {
        bulk_fault_ = fault;
        broken_column_ = column;
    }

    std::vector<Request> requests;

private:
    struct Object {
        std::string value;
        std::int32_t tag;
    };
    std::vector<Datagram> answer(const Datagram& sent);
    std::vector<Datagram> answer_bulk(const Datagram& sent, const Request& request);

    std::map<std::vector<std::uint32_t>, std::pair<std::string, Object>> objects_;
    std::vector<std::string> silent_;
    std::set<std::string> failing_;
    std::string endless_;
    bool v1_end_;
    std::size_t bulk_cut_ = 0;      // 0: no limit
    std::size_t bulk_too_big_ = 0;  // 0: no limit
    std::int32_t bulk_refusal_ = 0;
    std::size_t bulk_refused_after_ = 0;
    std::size_t bulk_requests_ = 0;
    std::size_t bulk_most_oids_ = 0;  // 0: no limit
    std::size_t most_oids_ = 0;       // 0: no limit
    std::set<std::string> hidden_;
    // The first object after `oid` that walks show.
    std::map<std::vector<std::uint32_t>, std::pair<std::string, Object>>::const_iterator walk_next(
        const std::string& oid) const;
    std::function<void(Datagram&)> change_;
    BulkFault bulk_fault_ = BulkFault::kNone;
    std::string broken_column_;
    void break_answer(const Request& request, Answer& reply) const;
};

}  // namespace tolv::testing
