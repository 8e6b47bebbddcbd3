// The GetData object through the scripted socket library: what it sends for
// init's settings, how it reads answers, and how a walk ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cstring>
#include <map>

#include "agent_double.h"
#include "table_agent.h"
#include "client/get_data.h"
#include "fake_network.h"
#include "snmp/pdu.h"
#include "test_objects.h"
#include "tolvcomm/result_codes.h"

using namespace tolv;
using namespace tolv::testing;
using P = IPmcNetworkAddress;

namespace {
// Like the other file's helper, with the address, protocol, version and maximum size open to the
// caller. A max_size of 0 asks for the protocol's default, as the test below shows.
Owned<IPmcGetData> made(const char* address = "10.0.0.7", P::EProtocol protocol = P::IPv4,
                        std::uint32_t max_size = 0, std::int32_t version = 0) {
    auto data = own(pmc_create_get_data(nullptr));
    EXPECT_EQ(data->init(address, protocol, 161, version, nullptr, 0, 0, 0, nullptr, nullptr, nullptr, 1000, 0,
                         max_size),
              kOk);
    return data;
}

// Steps the iterator row times from the start, then reads the first binding's value of that row's
// PDU as text. The iterator is released before returning.
std::string first_value_text(IPmcPtrList<IPmsPdu>* rows, int row) {
    IPmcPtrListIterator* it = rows->create_iterator(nullptr);
    for (int i = 0; i < row; ++i) rows->next(it);
    const std::string text = text_of(rows->get_at(it)->get_bindings()->get(0)->get_value());
    rows->release_iterator(it);
    return text;
}
}  // namespace

TEST(GetData, InitChoosesTheMaximumSizeByProtocol) {
    // Each case gives the maximum size asked at init and the size kept. On IPv4, 0 and 9000 both
    // become 1400 while 800 stays 800; on IPX both 0 and 1000 become 546.
    const struct {
        const char* address;
        P::EProtocol protocol;
        std::uint32_t asked;
        std::uint32_t kept;
    } cases[] = {
        {"10.0.0.7", P::IPv4, 0, 1400},   {"10.0.0.7", P::IPv4, 9000, 1400}, {"10.0.0.7", P::IPv4, 800, 800},
        {"00000001:00c0ffee0001", P::IPX, 0, 546}, {"00000001:00c0ffee0001", P::IPX, 1000, 546},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.address) + " asked " + std::to_string(c.asked));
        // Grow the request one binding at a time until it must be split: the
        // largest request sent whole fits the maximum, one binding more not.
        std::size_t largest_whole = 0;
        // step is how much one more binding grows the request. After the loop, largest_whole ≤
        // kept < largest_whole + step shows the split happens exactly at the kept maximum.
        std::size_t step = 0;
        for (int bindings = 1; bindings < 200; ++bindings) {
            FakeNetwork network;
            // The agent echoes every asked OID back, so each request is answered whatever its
            // size.
            network.answer_with([](const Datagram& sent) {
                const Request request = read_request(sent.bytes);
                return std::vector<Datagram>{{sent.host, sent.port, response_to(request, echo(request))}};
            });
            auto data = own(pmc_create_get_data(nullptr));
            ASSERT_EQ(data->init(c.address, c.protocol, 161, 1, nullptr, 0, 0, 0, nullptr, nullptr, nullptr, 1000, 0,
                                 c.asked),
                      kOk);
            for (int i = 0; i < bindings; ++i) data->add_oid_string("1.3.6.1.4.1.46712.1.2.3.4.5.6.7.8.9", true);
            std::int32_t value = 0;
            ASSERT_EQ(data->get_data(&value), kOk);
            // A fresh network per try means sent() holds only this read's requests. A second
            // datagram means the request was split, and the previous size was the largest sent
            // whole.
            if (network.sent().size() > 1) break;
            step = network.sent()[0].bytes.size() - largest_whole;
            largest_whole = network.sent()[0].bytes.size();
        }
        EXPECT_LE(largest_whole, c.kept);
        EXPECT_GT(largest_whole + step, c.kept);
    }
}

TEST(GetData, CommunityIsTakenAtInitAndRequestsGoOutAsSnmpV1) {
    FakeNetwork network;
    TableAgent agent(network, {{"1.3.6.1.2.1.1.5.0", "printer"}});
    auto data = own(pmc_create_get_data(nullptr));
    // set_community returns the bytes kept, including the terminator: "secret" is 6 characters, so
    // 7. The 400-character community below keeps 255 characters plus the terminator, so 256.
    EXPECT_EQ(data->set_community("secret"), 7);
    ASSERT_EQ(data->init("10.0.0.7", P::IPv4, 161, 1, nullptr, 0, 0, 0, nullptr, nullptr, nullptr, 1000, 0, 0), kOk);
    // Called after init, it does not change what is sent: the request checked below still carries
    // the community given before init.
    data->set_community("too-late");
    data->add_oid_string("1.3.6.1.2.1.1.5", true);
    char text[64];
    ASSERT_EQ(data->get_data(text), kOk);
    EXPECT_STREQ(text, "printer");
    ASSERT_EQ(agent.requests.size(), 1u);
    EXPECT_EQ(agent.requests[0].community, "secret");
    // init was given version 1, yet the packet carries version 0, the SNMPv1 value on the wire,
    // and the read is a plain GetRequest.
    EXPECT_EQ(agent.requests[0].version, 0);
    EXPECT_EQ(agent.requests[0].type, pms_pdu_type::kGetRequest);
    // A community longer than 255 characters is cut, not overrun.
    EXPECT_EQ(data->set_community(std::string(400, 'c').c_str()), 256);
}

TEST(GetData, TheUnboundedTextReadNeverWritesPast256Bytes) {
    FakeNetwork network;
    TableAgent agent(network);
    agent.put("1.3.6.1.2.1.1.5.0", std::string(60000, 'h'));  // a hostile agent's sysName
    auto data = made();
    data->add_oid_string("1.3.6.1.2.1.1.5", true);
    char buffer[1024];
    // The buffer is filled with 'Z' so any byte written past 256 shows up. The unbounded read must
    // stop at 255 characters plus the terminator and answer kErrNotFound to say the text was cut.
    std::memset(buffer, 'Z', sizeof buffer);
    EXPECT_EQ(data->get_data(buffer), kErrNotFound);  // cut
    EXPECT_EQ(std::string(buffer), std::string(255, 'h'));
    for (std::size_t i = 256; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], 'Z') << i;
}

TEST(GetData, ReadingAnswers) {
    FakeNetwork network;
    TableAgent agent(network, {{"1.3.6.1.2.1.1.7.0", "72"}, {"1.3.6.1.2.1.1.5.0", "a-rather-long-name"}}, false);
    auto data = made();
    // Two bindings answered, three asked for: the first two are written, then -7.
    data->add_oid_string("1.3.6.1.2.1.1.7", true);
    data->add_oid_string("1.3.6.1.2.1.1.7", true);
    std::int32_t values[3] = {0, 0, -99};
    // Two OIDs asked, three integers read. The two answered slots get -1 because the values are
    // not INTEGER. The third slot keeps -99 and the call answers kErrNotFound.
    EXPECT_EQ(data->get_data(values, 3), kErrNotFound);
    EXPECT_EQ(values[0], -1);  // an OCTET STRING is no INTEGER
    EXPECT_EQ(values[1], -1);
    EXPECT_EQ(values[2], -99);
    // Nothing left to ask for: no binding in the answer.
    std::int32_t value = 0;
    // Nothing is queued any more, so the answer has no binding to read and the call answers
    // kErrNotFound.
    EXPECT_EQ(data->get_data(&value), kErrNotFound);

    // The bounded text read cuts and says so.
    data->add_oid_string("1.3.6.1.2.1.1.5", true);
    char small[8];
    // An 8-byte buffer holds 7 characters and the terminator, "a-rathe". kErrNotFound reports the
    // cut, while the 64-byte buffer gets the whole name with kOk.
    EXPECT_EQ(data->get_text(small, sizeof small), kErrNotFound);
    EXPECT_STREQ(small, "a-rathe");
    data->add_oid_string("1.3.6.1.2.1.1.5", true);
    char enough[64];
    EXPECT_EQ(data->get_text(enough, sizeof enough), kOk);
    EXPECT_STREQ(enough, "a-rather-long-name");
    EXPECT_EQ(data->get_text(nullptr, 4), kErrBadArgument);

    P::EProtocol protocol = P::Unspecified;
    // Recognises a dotted four-part address as IPv4 without sending anything.
    EXPECT_EQ(data->get_address_protocol("10.1.2.3", &protocol), kOk);
    EXPECT_EQ(protocol, P::IPv4);
}

TEST(GetData, UseBeforeInit) {
    auto data = own(pmc_create_get_data(nullptr));
    std::int32_t value = 0;
    char text[8];
    // The same calls before init each answer kErrEmpty instead of sending.
    EXPECT_EQ(data->add_oid_string("1.3", true), kErrEmpty);
    EXPECT_EQ(data->get_data(&value), kErrEmpty);
    EXPECT_EQ(data->get_text(text, sizeof text), kErrEmpty);
    EXPECT_EQ(data->set_data(), kErrEmpty);
}

TEST(GetData, WalksEndAtTheSubtreeAndAtTheEndOfTheMib) {
    FakeNetwork network;
    // Row 10 sorts after row 2 numerically, so the walk must deliver one, two, ten in that order.
    // Column 4's single row follows.
    const std::map<std::string, std::string> table = {
        {"1.3.6.1.2.1.25.3.2.1.3.1", "row one"}, {"1.3.6.1.2.1.25.3.2.1.3.2", "row two"},
        {"1.3.6.1.2.1.25.3.2.1.3.10", "row ten"},  // numeric order: after 2
        {"1.3.6.1.2.1.25.3.2.1.4.1", "next column"},
    };
    // Both ending styles of the TableAgent are tried on the same network. The request count for
    // the tail walk is therefore measured from before.
    for (const bool v1_end : {true, false}) {
        TableAgent agent(network, table, v1_end);
        auto data = made();
        data->add_oid_string("1.3.6.1.2.1.25.3.2.1.3", false);
        auto rows = own(pms_create_pdu_list(nullptr));
        ASSERT_EQ(data->get_data(rows.get(), "1.3.6.1.2.1.25.3.2.1.3"), kOk);
        ASSERT_EQ(rows->get_count(), 3u);
        EXPECT_EQ(first_value_text(rows.get(), 0), "row one");
        EXPECT_EQ(first_value_text(rows.get(), 2), "row ten");

        // The last column runs into the end of the MIB: the walk ends there.
        auto tail = made();
        tail->add_oid_string("1.3.6.1.2.1.25.3.2.1.4", false);
        auto tail_rows = own(pms_create_pdu_list(nullptr));
        const std::size_t before = network.sent().size();
        ASSERT_EQ(tail->get_data(tail_rows.get(), "1.3.6.1.2.1.25.3.2.1.4"), kOk);
        EXPECT_EQ(tail_rows->get_count(), 1u);
        // Column 4 has one row and then the end of the agent's objects. The walk must stop within
        // three requests instead of asking again.
        EXPECT_LE(network.sent().size() - before, 3u);  // no endless asking
    }
    // A walk whose first answer is already outside: 0 and no rows.
    TableAgent agent(network, table);
    auto data = made();
    data->add_oid_string("1.3.6.1.2.1.25.3.2.1.2", false);
    auto rows = own(pms_create_pdu_list(nullptr));
    EXPECT_EQ(data->get_data(rows.get(), "1.3.6.1.2.1.25.3.2.1.2"), kOk);
    EXPECT_EQ(rows->get_count(), 0u);
}

TEST(GetData, SetReportsEveryRefusalOfTheAgent) {
    FakeNetwork network;
    // noSuchName, readOnly, genErr, noAccess, notWritable: none is a success.
    for (const auto& [status, expected] : {std::pair{0, kOk}, std::pair{2, kErrNotFound}, std::pair{4, kErrNotFound},
                                           std::pair{5, kErrNotFound}, std::pair{6, kErrNotFound},
                                           std::pair{17, kErrNotFound}}) {
        network.answer_with([status = status](const Datagram& sent) {
            const Request request = read_request(sent.bytes);
            Answer answer = echo(request);
            answer.error_status = status;
            answer.error_index = status ? 1 : 0;
            return std::vector<Datagram>{{"10.0.0.7", 161, response_to(request, answer)}};
        });
        auto data = made();
        // The request sent is a SetRequest whose OID is the given OID with .5 appended, as checked
        // below.
        data->add_oid_string("1.3.6.1.4.1.46712.1.9", "5", 3);
        EXPECT_EQ(data->set_data(), expected) << status;
        const Request request = read_request(network.sent().back().bytes);
        EXPECT_EQ(request.type, pms_pdu_type::kSetRequest);
        EXPECT_EQ(request.oids[0], "1.3.6.1.4.1.46712.1.9.5");
    }
}

TEST(GetData, AWalkThatDoesNotFinishSaysSo) {
    const std::string column = "1.3.6.1.2.1.25.3.2.1.3";
    const struct {
        const char* what;
        // Each case scripts the agent's answers by their number from 0 and gives the walk's
        // expected result and row count.
        std::function<Answer(const Request&, int)> answer;  // the agent's n-th answer (from 0)
        std::int32_t result;
        std::uint32_t rows;
    } cases[] = {
        {"genErr in row 3",
         [&](const Request& r, int n) {
             Answer a;
             a.bindings = {{column + "." + std::to_string(n + 1), "row"}};
             // The third answer echoes the asked OID with genErr. The two rows already read stay
             // in the list, and the walk reports kErrNotFound.
             if (n == 2) {
                 a.bindings = {{r.oids[0], ""}};
                 a.error_status = 5;
                 a.error_index = 1;
             }
             return a;
         },
         kErrNotFound, 2},
        {"noSuchName: the end of an SNMPv1 view",
         [&](const Request& r, int n) {
             Answer a;
             // Two rows, then noSuchName on the third answer: an SNMPv1 agent's end of view, so
             // the walk ends with kOk.
             a.bindings = {{n < 2 ? column + "." + std::to_string(n + 1) : r.oids[0], n < 2 ? "row" : ""}};
             if (n == 2) a.error_status = 2;
             return a;
         },
         kOk, 2},
        {"more bindings than asked, each answer",
         [&](const Request& r, int n) {
             Answer a;
             // Each answer carries one binding more than asked. The walk rejects it with
             // kErrDecode and keeps no row.
             for (const std::string& oid : r.oids) a.bindings.emplace_back(oid + "." + std::to_string(n + 1), "x");
             a.bindings.emplace_back(column + ".99." + std::to_string(n), "extra");
             return a;
         },
         kErrDecode, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeNetwork network;
        int answered = 0;
        network.answer_with([&](const Datagram& sent) {
            const Request request = read_request(sent.bytes);
            return std::vector<Datagram>{{sent.host, sent.port, response_to(request, c.answer(request, answered++))}};
        });
        auto data = made();
        data->add_oid_string(column.c_str(), false);
        auto rows = own(pms_create_pdu_list(nullptr));
        EXPECT_EQ(data->get_data(rows.get(), column.c_str()), c.result);
        EXPECT_EQ(rows->get_count(), c.rows);
        // At most four answers, and every request carries exactly one OID. The extra binding never
        // becomes a further OID to ask for.
        EXPECT_LE(answered, 4);  // and the requests did not grow
        for (const Datagram& sent : network.sent()) EXPECT_EQ(read_request(sent.bytes).oids.size(), 1u);
    }
}

TEST(GetData, ARefusedAnswerLeavesNoTraceInTheNextRequest) {
    FakeNetwork network;
    bool hostile = true;
    // While hostile is set, the answer keeps the right request-id but has a 2000-byte community.
    // Its value's tag byte is also turned from 0x04 to 0x05, leaving a NULL with a length of four.
    network.answer_with([&](const Datagram& sent) {
        Request request = read_request(sent.bytes);
        Answer answer;
        answer.bindings = {{request.oids[0], "ABCD"}};
        if (!hostile) return std::vector<Datagram>{{sent.host, sent.port, response_to(request, answer)}};
        // The right request-id, a 2,000-byte community, then a NULL of four
        // bytes, which no decoder accepts.
        request.community = std::string(2000, 'c');
        Bytes bytes = response_to(request, answer);
        const Bytes value = {0x04, 0x04, 'A', 'B', 'C', 'D'};
        const auto at = std::search(bytes.begin(), bytes.end(), value.begin(), value.end());
        EXPECT_NE(at, bytes.end());
        *at = 0x05;
        return std::vector<Datagram>{{sent.host, sent.port, bytes}};
    });
    auto data = made();
    data->add_oid_string("1.3.6.1.2.1.1.5", true);
    char text[64];
    // The malformed answer is dropped and nothing else arrives, so the read ends with kErrTimeout.
    EXPECT_EQ(data->get_text(text, sizeof text), kErrTimeout);  // refused, then nothing
    hostile = false;
    data->add_oid_string("1.3.6.1.2.1.1.5", true);
    // The next request still goes out with the "public" community, not the one from the dropped
    // answer, and reads "ABCD".
    EXPECT_EQ(data->get_text(text, sizeof text), kOk);  // the object still asks as before
    EXPECT_STREQ(text, "ABCD");
    EXPECT_EQ(read_request(network.sent().back().bytes).community, "public");
}
