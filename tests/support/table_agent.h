// An agent for the scripted socket library that serves a table of objects
// in OID order: Get and GetNext as an SNMPv1 agent answers them (noSuchName
// past the end, unless told to answer the asked OIDs back), with the faults
// a real device can show scripted in.
//
//     FakeNetwork network;
//     TableAgent agent(network, {{"1.3.6.1.2.1.1.5.0", "printer"}});
//     agent.put("1.3.6.1.2.1.25.2.2.0", "524288", pms_tag::kInteger);
//     agent.silent_under("1.3.6.1.2.1.1.6");  // requests for sysLocation time out
#pragma once

#include <cstdint>
#include <functional>
#include <map>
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
    // A table entry whose rows never end: GetNext of a column under `entry`
    // answers its row 1, of row n the row n + 1 (INTEGER 1 each).
    void endless_under(const std::string& entry) { endless_ = entry; }

    std::vector<Request> requests;

private:
    struct Object {
        std::string value;
        std::int32_t tag;
    };
    std::vector<Datagram> answer(const Datagram& sent);

    std::map<std::vector<std::uint32_t>, std::pair<std::string, Object>> objects_;
    std::vector<std::string> silent_;
    std::string endless_;
    bool v1_end_;
    std::function<void(Datagram&)> change_;
};

}  // namespace tolv::testing
