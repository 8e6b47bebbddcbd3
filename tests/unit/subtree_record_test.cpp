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

using Rows = std::vector<std::vector<std::string>>;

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

// The first ones are answered from a record of kRoots; the Gets of
// instances the walk did not see are the agent's to answer.
constexpr std::size_t kAnsweredFromTheRecord = 6;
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
        for (std::size_t i = 0; i < readings().size(); ++i) {
            SCOPED_TRACE(readings()[i].first);
            const std::size_t exchanged = fitted.requests.size();
            EXPECT_EQ(readings()[i].second(record.get()), expected[i]);
            EXPECT_EQ(fitted.requests.size() - exchanged, i < kAnsweredFromTheRecord ? 0u : 1u);
        }
    }
    // Every subtree in one request when the agent takes it.
    FakeNetwork roomy_network;
    TableAgent roomy(roomy_network);
    serve(roomy);
    auto record = own(reader(16, kRoots)->record_subtrees(nullptr));
    EXPECT_EQ(roomy.requests.size(), 1u);
}

// An agent that fails part-way: the table it cannot give, even alone, is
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
    EXPECT_EQ(record->get_complete_count(), kRoots.size() - 2);  // the supplies' two columns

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
        std::uint32_t unread;  // subtrees left unread (a table's columns together)
        std::function<Owned<IPmcGetData>()> request;  // made for the record's agent unless it says otherwise
    } cases[] = {
        {"an exception inside a column",
         [](TableAgent& agent) { agent.put(kSupplies + "5.1.3", "", pms_tag::kNoSuchInstance); }, 2,
         [] { return reader(16, {kSupplies + "5.1.4"}, false); }},
        {"an object the agent fails to read past a column (the others read on)",
         [](TableAgent& agent) {
             agent.put(kSupplies + "6.1.1", "x");
             agent.fail_at(kSupplies + "6.1.1");
         },
         2, [] { return reader(16, {kSupplies + "5.1.2"}, false); }},
        {"a Get of a root itself (the walk reads below it)", [](TableAgent&) {}, 0,
         [] { return reader(16, {kSystem + "5"}, false); }},
        {"the same agent over SNMPv1", [](TableAgent&) {}, 0,
         [] { return reader(-1, {kSupplies + "5.1.2"}, false); }},
        {"a Get of an instance the walk did not see (the agent has it)",
         [](TableAgent& agent) {
             agent.put(kSupplies + "9.1.2", "70", pms_tag::kInteger);
             agent.hide_from_walks(kSupplies + "9.1.2");
         },
         0, [] { return reader(16, {kSupplies + "9.1.2"}, false); }},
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

// The reading at once asks no answer of more bindings than the object's
// budget (64 unless raised), however many subtrees it reads.
TEST(SubtreeRecord, EveryRequestStaysWithinTheBindingBudget) {
    for (const std::int32_t budget : {0, 10, 256}) {
        SCOPED_TRACE(budget);
        FakeNetwork network;
        TableAgent agent(network);
        serve(agent);
        std::vector<std::string> roots = kRoots;
        for (int table = 1; table <= 70; ++table) {  // more tables than the budget
            roots.push_back("1.3.6.1.4.1.46712.8.90." + std::to_string(table) + ".1.1");
            for (int row = 1; row <= 3; ++row) agent.put(roots.back() + "." + std::to_string(row), "x");
        }
        auto data = reader(64, roots);
        if (budget != 0) {
            EXPECT_EQ(data->set_bulk_bindings(budget), kOk);
        }
        std::int32_t code = -1;
        auto record = own(data->record_subtrees(&code));
        EXPECT_EQ(code, kOk);
        EXPECT_EQ(record->get_complete_count(), roots.size());
        for (const Request& request : agent.requests) {
            EXPECT_LE(request.oids.size() * static_cast<std::size_t>(request.max_repetitions),
                      static_cast<std::size_t>(budget == 0 ? 64 : budget));
        }
    }
}

namespace {
// Rows of `columns` read through the record (the agent answers what it
// does not hold), each row's values as texts.
Rows rows_through(const IPmcSubtreeRecord* record, const std::vector<std::string>& columns) {
    auto data = reader(16, columns);
    data->answer_from(record);
    RowTexts visitor;
    EXPECT_EQ(data->get_table(&visitor, false), kOk);
    return visitor.rows;
}
}  // namespace

// An agent whose objects all change between two requests (every answer is
// a new moment) and that fits its answers its own way: each row read at
// once, through the record or from the agent, holds its columns of one
// moment, and every row is there.
TEST(SubtreeRecord, NoRowMixesTwoMoments) {
    const std::string trays = "1.3.6.1.2.1.43.8.2.1.";
    const std::vector<std::vector<std::string>> tables = {
        {trays + "2", trays + "3", trays + "4", trays + "9", trays + "12", trays + "13"},
        {kSupplies + "5", kSupplies + "6", kSupplies + "9"},
        {kAlerts + "2", kAlerts + "4", kAlerts + "7", kAlerts + "8"},
    };
    const std::size_t rows_of_table[] = {12, 30, 5};
    const struct {
        const char* what;
        std::int32_t budget;  // 0: as created
        std::size_t cut_at;
        std::size_t most_oids;
    } fits[] = {
        {"answers cut at 64 bindings, asked up to 256", 256, 64, 0},
        {"answers cut at 50 bindings", 0, 50, 0},
        {"genErr for more than 5 OIDs", 0, 0, 5},
        {"cut at 40, genErr for more than 8 OIDs, asked up to 256", 256, 40, 8},
    };
    for (const auto& fit : fits) {
        SCOPED_TRACE(fit.what);
        FakeNetwork network;
        TableAgent agent(network);
        int moment = 0;
        const auto put_all = [&] {
            for (std::size_t t = 0; t < tables.size(); ++t) {
                for (const std::string& column : tables[t]) {
                    for (std::size_t row = 1; row <= rows_of_table[t]; ++row) {
                        agent.put(column + ".1." + std::to_string(row), "moment " + std::to_string(moment));
                    }
                }
            }
        };
        put_all();
        agent.change_answers([&](Datagram&) {
            ++moment;
            put_all();
        });
        agent.cut_bulk_at(fit.cut_at);
        agent.refuse_bulk_over(fit.most_oids);
        std::vector<std::string> roots;
        for (const auto& table : tables) roots.insert(roots.end(), table.begin(), table.end());
        auto data = reader(64, roots);
        if (fit.budget != 0) {
            EXPECT_EQ(data->set_bulk_bindings(fit.budget), kOk);
        }
        auto record = own(data->record_subtrees(nullptr));
        ASSERT_NE(record, nullptr);
        for (std::size_t t = 0; t < tables.size(); ++t) {
            SCOPED_TRACE(tables[t].front());
            const Rows rows = rows_through(record.get(), tables[t]);
            EXPECT_EQ(rows.size(), rows_of_table[t]);
            for (const auto& row : rows) {
                const std::string first = row.front().substr(row.front().find('='));
                for (const std::string& value : row) EXPECT_EQ(value.substr(value.find('=')), first) << value;
            }
        }
    }
}

// GetBulk answers that break the protocol in one column: the record leaves
// that table to the agent, whose table walk goes on with GetNext; every
// reading gives what GetNext reads.
TEST(SubtreeRecord, ABrokenAnswerLosesNothing) {
    using Fault = TableAgent::BulkFault;
    const std::pair<const char*, Fault> faults[] = {{"a repeated OID", Fault::kRepeat},
                                                    {"an OID going backwards", Fault::kBackwards},
                                                    {"endOfMibView inside the column", Fault::kEndOfView},
                                                    {"noSuchInstance inside the column", Fault::kNoSuchInstance}};
    std::vector<std::vector<std::string>> expected;
    {
        FakeNetwork network;
        TableAgent agent(network);
        serve(agent);
        for (const auto& reading : readings()) expected.push_back(reading.second(nullptr));
    }
    for (const auto& [what, fault] : faults) {
        for (const std::string& column : {kSupplies + "5", kSupplies + "9"}) {
            SCOPED_TRACE(std::string(what) + " in " + column);
            FakeNetwork network;
            TableAgent agent(network);
            serve(agent);
            agent.break_bulk(fault, column);
            auto record = own(reader(16, kRoots)->record_subtrees(nullptr));
            ASSERT_NE(record, nullptr);
            EXPECT_EQ(record->get_complete_count(), kRoots.size() - 2);  // the supplies' two columns
            for (std::size_t i = 0; i < readings().size(); ++i) {
                SCOPED_TRACE(readings()[i].first);
                EXPECT_EQ(readings()[i].second(record.get()), expected[i]);
            }
        }
    }
}

// A column that never ends stops at the row bound set, in a few exchanges,
// and is left to the agent; the others are read whole.
TEST(SubtreeRecord, ANeverEndingColumnStopsAtTheRowBound) {
    FakeNetwork network;
    TableAgent agent(network);
    serve(agent);
    const std::string endless = "1.3.6.1.4.1.46712.8.50.1.1";  // before the jobs, the view's end
    agent.endless_under(endless);
    std::vector<std::string> roots = kRoots;
    roots.push_back(endless + ".3");
    auto data = reader(64, roots);
    EXPECT_EQ(data->set_subtree_rows(4096), kOk);
    std::int32_t code = -1;
    auto record = own(data->record_subtrees(&code));
    EXPECT_EQ(code, kOk);
    EXPECT_EQ(record->get_complete_count(), kRoots.size());
    EXPECT_LE(record->get_exchange_count(), 4096u / 64 + 8);
    EXPECT_EQ(data->set_subtree_rows(0), kErrBadArgument);
}

// An agent that fails every request of more OIDs than it takes: a reading
// through the record gives the codes and rows of the same reading made of
// the agent alone, wide or narrow.
TEST(SubtreeRecord, ARefusingAgentReadsAsWithoutTheRecord) {
    std::vector<std::string> columns;
    for (int column = 2; column <= 7; ++column) columns.push_back("1.3.6.1.2.1.43.9.2.1." + std::to_string(column));
    const auto read = [&](const std::vector<std::string>& asked, const IPmcSubtreeRecord* record) {
        auto data = reader(16, asked);
        data->answer_from(record);
        RowTexts visitor;
        std::vector<std::string> out{std::to_string(data->get_table(&visitor, false))};
        for (const auto& row : visitor.rows) out.insert(out.end(), row.begin(), row.end());
        return out;
    };
    for (std::size_t width = 1; width <= columns.size(); ++width) {
        SCOPED_TRACE(width);
        const std::vector<std::string> asked(columns.begin(), columns.begin() + static_cast<long>(width));
        FakeNetwork network;
        TableAgent agent(network);
        serve(agent);
        for (const std::string& column : columns) agent.put(column + ".1.1", "7", pms_tag::kInteger);
        agent.refuse_over(4);
        const auto alone = read(asked, nullptr);
        std::vector<std::string> roots = kRoots;
        roots.insert(roots.end(), columns.begin(), columns.end());
        auto record = own(reader(16, roots)->record_subtrees(nullptr));
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(read(asked, record.get()), alone);
    }
}
