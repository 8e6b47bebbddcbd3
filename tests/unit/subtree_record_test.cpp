// Several subtrees read at once with GetBulk into a record, and the
// requests answered from it: every reading gives what the agent gives,
// however the agent fits its answers, without an exchange; what the record
// could not read to its end is asked of the agent.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "agent_double.h"
#include "fake_network.h"
#include "row_texts.h"
#include "table_agent.h"
#include "test_objects.h"
#include "tolvcomm/get_data.h"
#include "tolvcomm/result_codes.h"

using namespace tolv;
using namespace tolv::testing;
using P = IPmcNetworkAddress;

namespace {
const std::string kSystem = "1.3.6.1.2.1.1.";
const std::string kSupplies = "1.3.6.1.2.1.43.11.1.1.";
const std::string kAlerts = "1.3.6.1.2.1.43.18.1.1.";
const std::string kJobs = "1.3.6.1.4.1.46712.8.59.6.1.1.";

// Scalars, a column skipping rows, a table after them, an empty table, and
// a subtree past the end of the agent's view.
void serve(TableAgent& agent) {
    agent.put(kSystem + "1.0", "printer");
    agent.put(kSystem + "2.0", "1.3.6.1.4.1.32473.2.9.1", pms_tag::kObjectIdentifier);
    agent.put(kSystem + "5.0", "name");
    for (int row = 1; row <= 6; ++row) agent.put(kSupplies + "5.1." + std::to_string(row), "3", pms_tag::kInteger);
    for (int row : {1, 3, 4}) agent.put(kSupplies + "9.1." + std::to_string(row), "50", pms_tag::kInteger);
    agent.put("1.3.6.1.2.1.43.12.1.1.4.1.1", "black");
    agent.put("1.3.6.1.2.1.47.1.1.1.1.9.1", "2.0");
}

const std::vector<std::string> kRoots = {kSystem + "1", kSystem + "5",  kSupplies + "5", kSupplies + "9",
                                         kAlerts + "2", kAlerts + "4",  kJobs + "4"};

Owned<IPmcGetData> reader(std::int32_t table_reading, const std::vector<std::string>& oids, bool instance = false) {
    auto data = own(pmc_create_get_data(nullptr));
    EXPECT_EQ(data->init("10.0.0.7", P::IPv4, 161, 0, nullptr, 0, 0, 0, nullptr, nullptr, nullptr, 1000, 0, 0), kOk);
    if (table_reading >= 0) {
        EXPECT_EQ(data->set_table_reading(table_reading), kOk);
    }
    for (const std::string& oid : oids) data->add_oid_string(oid.c_str(), instance);
    return data;
}

// Readings a host makes within the subtrees, each as the texts it gives.
using Reading = std::function<std::vector<std::string>(const IPmcSubtreeRecord*)>;

Reading table(std::vector<std::string> columns, bool every_column = false) {
    return [=](const IPmcSubtreeRecord* record) {
        auto data = reader(16, columns);
        data->answer_from(record);
        RowTexts visitor;
        std::vector<std::string> out{std::to_string(data->get_table(&visitor, every_column))};
        for (const auto& row : visitor.rows) out.insert(out.end(), row.begin(), row.end());
        return out;
    };
}

Reading get(std::string oid) {
    return [=](const IPmcSubtreeRecord* record) {
        auto data = reader(16, {oid});
        data->answer_from(record);
        char text[256];
        // (The double answers a missing object as SNMPv1 does, with an
        // error-status, where the record gives noSuchInstance as SNMPv2c
        // agents do: both read as no value.)
        const std::int32_t code = data->get_text(text, sizeof text);
        return std::vector<std::string>{std::to_string(code), text};
    };
}

const std::vector<std::pair<const char*, Reading>>& readings() {
    static const std::vector<std::pair<const char*, Reading>> all = {
        {"the supplies' columns", table({kSupplies + "5", kSupplies + "9"})},
        {"the supplies' columns, rows of every column", table({kSupplies + "9", kSupplies + "5"}, true)},
        {"the scalars as a table", table({kSystem + "1", kSystem + "5"})},
        {"an empty table", table({kAlerts + "2", kAlerts + "4"})},
        {"a table past the end of the view", table({kJobs + "4"})},
        {"a scalar", get(kSystem + "5.0")},
        {"a row a column skips", get(kSupplies + "9.1.2")},
        {"an object the agent lacks", get(kAlerts + "2.1.1")},
    };
    return all;
}
}  // namespace

TEST(SubtreeRecord, AnswersAreTheAgentsWithoutAnExchange) {
    const struct {
        const char* what;
        std::int32_t max_repetitions;
        std::size_t cut_at = 0;
        std::size_t too_big_above = 0;
        std::size_t most_oids = 0;
    } fits[] = {
        {"16 rows a request", 16},
        {"one row a request", 1},
        {"answers cut short at 5 bindings", 16, 5},
        {"tooBig above 6 bindings", 16, 0, 6},
        {"genErr for more than 3 OIDs", 16, 0, 0, 3},
    };
    // What the agent itself answers (one scripted network at a time).
    std::vector<std::vector<std::string>> expected;
    {
        FakeNetwork network;
        TableAgent agent(network);
        serve(agent);
        for (const auto& reading : readings()) expected.push_back(reading.second(nullptr));
    }

    for (const auto& fit : fits) {
        SCOPED_TRACE(fit.what);
        FakeNetwork fitted_network;
        TableAgent fitted(fitted_network);
        serve(fitted);
        fitted.cut_bulk_at(fit.cut_at);
        fitted.too_big_above(fit.too_big_above);
        fitted.refuse_bulk_over(fit.most_oids);
        std::int32_t code = -1;
        auto record = own(reader(fit.max_repetitions, kRoots)->record_subtrees(&code));
        ASSERT_EQ(code, kOk);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->get_subtree_count(), kRoots.size());
        EXPECT_EQ(record->get_complete_count(), kRoots.size());
        EXPECT_EQ(record->get_exchange_count(), fitted.requests.size());
        for (const Request& request : fitted.requests) EXPECT_EQ(request.type, pms_pdu_type::kGetBulkRequest);
        const std::size_t exchanged = fitted.requests.size();
        for (std::size_t i = 0; i < readings().size(); ++i) {
            SCOPED_TRACE(readings()[i].first);
            EXPECT_EQ(readings()[i].second(record.get()), expected[i]);
        }
        EXPECT_EQ(fitted.requests.size(), exchanged);
    }
    // Every subtree in one request when the agent takes it.
    FakeNetwork roomy_network;
    TableAgent roomy(roomy_network);
    serve(roomy);
    auto record = own(reader(16, kRoots)->record_subtrees(nullptr));
    EXPECT_EQ(roomy.requests.size(), 1u);
}

// An agent that fails part-way: the subtree it cannot give, even alone, is
// left unread and the others read on; they are answered from the record,
// the one left (and a request that mixes both) by the agent.
TEST(SubtreeRecord, WhatTheAgentFailedIsAskedOfIt) {
    {
    FakeNetwork network;
    TableAgent agent(network);
    serve(agent);
    agent.fail_at(kSupplies + "9.1.3");
    std::int32_t code = -1;
    auto record = own(reader(16, kRoots)->record_subtrees(&code));
    EXPECT_EQ(code, kOk);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->get_complete_count(), kRoots.size() - 1);

    const std::size_t before = agent.requests.size();
    EXPECT_EQ(table({kSystem + "1", kSystem + "5"})(record.get()).front(), "0");
    EXPECT_EQ(agent.requests.size(), before);  // read whole: no exchange
    EXPECT_EQ(table({kSupplies + "5", kSupplies + "9"})(record.get()).front(), std::to_string(kErrNotFound));
    EXPECT_GT(agent.requests.size(), before);  // the agent was asked, and failed again
    }
    // A silent agent leaves a record of nothing read.
    FakeNetwork silent_network;
    TableAgent silent(silent_network);
    serve(silent);
    silent.silent_under("1");
    std::int32_t code = 0;
    auto nothing = own(reader(16, kRoots)->record_subtrees(&code));
    EXPECT_EQ(code, kErrTimeout);
    ASSERT_NE(nothing, nullptr);
    EXPECT_EQ(nothing->get_complete_count(), 0u);
}

TEST(SubtreeRecord, OnlyWithGetBulk) {
    FakeNetwork network;
    TableAgent agent(network);
    serve(agent);
    for (const std::int32_t reading : {-1, 0}) {  // SNMPv1; SNMPv2c with GetNext
        std::int32_t code = 0;
        EXPECT_EQ(reader(reading, kRoots)->record_subtrees(&code), nullptr);
        EXPECT_EQ(code, kErrBadArgument);
    }
    std::int32_t code = 0;
    EXPECT_EQ(reader(16, {})->record_subtrees(&code), nullptr);
    EXPECT_EQ(code, kErrBadArgument);
    EXPECT_TRUE(agent.requests.empty());
}

// Agents that break the rules, and requests the record must leave to the
// agent: what the record answers is still the agent's answer.
TEST(SubtreeRecord, WhatItCannotVouchForGoesToTheAgent) {
    const struct {
        const char* what;
        std::function<void(TableAgent&)> agent;
        std::uint32_t unread;  // subtrees left unread
        std::function<Owned<IPmcGetData>()> request;  // made for the record's agent unless it says otherwise
    } cases[] = {
        {"an exception inside a column",
         [](TableAgent& agent) { agent.put(kSupplies + "5.1.3", "", pms_tag::kNoSuchInstance); }, 1,
         [] { return reader(16, {kSupplies + "5.1.4"}, false); }},
        {"an object the agent fails to read past a column (the others read on)",
         [](TableAgent& agent) {
             agent.put(kSupplies + "6.1.1", "x");
             agent.fail_at(kSupplies + "6.1.1");
         },
         1, [] { return reader(16, {kSupplies + "5.1.2"}, false); }},
        {"a Get of a root itself (the walk reads below it)", [](TableAgent&) {}, 0,
         [] { return reader(16, {kSystem + "5"}, false); }},
        {"another agent",
         [](TableAgent&) {}, 0,
         [] {
             auto data = own(pmc_create_get_data(nullptr));
             EXPECT_EQ(data->init("10.0.0.8", P::IPv4, 161, 0, nullptr, 0, 0, 0, nullptr, nullptr, nullptr, 1000, 0,
                                  0),
                       kOk);
             data->set_table_reading(16);
             data->add_oid_string((kSupplies + "5.1.2").c_str(), false);
             return data;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeNetwork network;
        TableAgent agent(network);
        serve(agent);
        c.agent(agent);
        auto record = own(reader(16, kRoots)->record_subtrees(nullptr));
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->get_complete_count(), kRoots.size() - c.unread);
        // Every subtree read whole answers without an exchange...
        std::size_t before = agent.requests.size();
        EXPECT_EQ(table({kSystem + "1", kSystem + "5"})(record.get()).front(), "0");
        EXPECT_EQ(agent.requests.size(), before);
        // ...and this request is the agent's to answer.
        auto data = c.request();
        data->answer_from(record.get());
        char text[256];
        data->get_text(text, sizeof text);
        EXPECT_EQ(agent.requests.size(), before + 1);
    }
}
