// Tables read with GetBulk (SNMPv2c): the rows are those of the GetNext
// reading, whatever shape the table has and however the agent fits its
// answers (cut short, tooBig), and an agent that refuses GetBulk is read on
// with GetNext without losing or repeating a row.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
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
const std::string kSupplies = "1.3.6.1.2.1.43.11.1.1.";
const std::string kColorants = "1.3.6.1.2.1.43.12.1.1.";
const std::string kJobs = "1.3.6.1.4.1.46712.8.59.6.1.1.";
const std::string kJobIds = "1.3.6.1.4.1.46712.8.59.10.1.1.";

using Rows = std::vector<std::vector<std::string>>;

// A table's shape: the agent's objects (INTEGERs) and the columns read.
struct Shape {
    const char* what;
    std::vector<std::string> columns;
    std::vector<std::string> objects;
    bool every_column = false;
};

std::vector<std::string> rows_of(const std::string& column, int first, int last, int step = 1) {
    std::vector<std::string> out;
    for (int row = first; row <= last; row += step) out.push_back(column + ".1." + std::to_string(row));
    return out;
}

std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

const std::vector<Shape>& shapes() {
    static const std::vector<Shape> all = {
        {"three columns of five rows",
         {kSupplies + "5", kSupplies + "8", kSupplies + "9"},
         joined({rows_of(kSupplies + "5", 1, 5), rows_of(kSupplies + "8", 1, 5), rows_of(kSupplies + "9", 1, 5),
                 {"1.3.6.1.2.1.43.14.1.1.2.1.1"}})},
        {"a column ending early",
         {kSupplies + "5", kSupplies + "9"},
         joined({rows_of(kSupplies + "5", 1, 5), rows_of(kSupplies + "9", 1, 2), {"1.3.6.1.2.1.43.14.1.1.2.1.1"}})},
        {"a column skipping rows",
         {kSupplies + "5", kSupplies + "8", kSupplies + "9"},
         joined({rows_of(kSupplies + "5", 1, 7), rows_of(kSupplies + "8", 1, 7, 3), rows_of(kSupplies + "9", 2, 7)})},
        {"the first column skipping rows the others have",
         {kSupplies + "5", kSupplies + "9"},
         joined({rows_of(kSupplies + "5", 1, 9, 4), rows_of(kSupplies + "9", 1, 9)})},
        {"a column missing, the table at the end of the view",
         {kSupplies + "5", kSupplies + "7", kSupplies + "9"},
         joined({rows_of(kSupplies + "5", 1, 3), rows_of(kSupplies + "9", 1, 3)})},
        {"the first column missing", {kSupplies + "4", kSupplies + "5"}, rows_of(kSupplies + "5", 1, 3)},
        {"the first column missing, rows of every column",
         {kSupplies + "4", kSupplies + "5", kSupplies + "9"},
         joined({rows_of(kSupplies + "5", 2, 4), rows_of(kSupplies + "9", 1, 6, 5)}),
         true},
        {"forty rows",
         {kSupplies + "5", kSupplies + "9"},
         joined({rows_of(kSupplies + "5", 1, 40), rows_of(kSupplies + "9", 1, 40)})},
        {"a table joined by index, lacking rows",
         {kSupplies + "5", kColorants + "4"},
         joined({rows_of(kSupplies + "5", 1, 6), rows_of(kColorants + "4", 2, 6, 2)})},
        {"a table indexed otherwise, paired row by row",
         {kJobs + "9", kJobIds + "7"},
         joined({rows_of(kJobs + "9", 1, 4), {kJobIds + "7.101.3.65.66.67", kJobIds + "7.101.3.65.66.68",
                                              kJobIds + "7.104.1.90"}})},
    };
    return all;
}

// An agent behaviour for GetBulk and the max-repetitions asked.
struct Fit {
    const char* what;
    std::int32_t max_repetitions;
    std::size_t cut_at = 0;
    std::size_t too_big_above = 0;
};

void serve(TableAgent& agent, const Shape& shape) {
    for (std::size_t i = 0; i < shape.objects.size(); ++i) {
        agent.put(shape.objects[i], std::to_string(10 + i), pms_tag::kInteger);
    }
}

Owned<IPmcGetData> reader(const Shape& shape, std::int32_t table_reading) {
    auto data = own(pmc_create_get_data(nullptr));
    EXPECT_EQ(data->init("10.0.0.7", P::IPv4, 161, 0, nullptr, 0, 0, 0, nullptr, nullptr, nullptr, 1000, 0, 0), kOk);
    if (table_reading >= 0) {
        EXPECT_EQ(data->set_table_reading(table_reading), kOk);
    }
    for (const std::string& column : shape.columns) data->add_oid_string(column.c_str(), false);
    return data;
}

// The rows an SNMPv1 agent gives the GetNext walk.
Rows getnext_rows(const Shape& shape) {
    FakeNetwork network;
    TableAgent agent(network);
    serve(agent, shape);
    RowTexts visitor;
    EXPECT_EQ(reader(shape, -1)->get_table(&visitor, shape.every_column), kOk);
    return visitor.rows;
}

std::size_t bulk_requests(const TableAgent& agent) {
    std::size_t count = 0;
    for (const Request& request : agent.requests) count += request.type == pms_pdu_type::kGetBulkRequest;
    return count;
}
}  // namespace

TEST(GetDataBulk, RowsAreThoseOfTheGetNextReading) {
    const Fit fits[] = {
        {"16 rows a request", 16},
        {"one row a request", 1},
        {"answers cut short at 5 bindings", 16, 5},
        {"answers cut short at 1 binding", 16, 1},
        {"tooBig above 6 bindings", 16, 0, 6},
    };
    for (const Shape& shape : shapes()) {
        const Rows expected = getnext_rows(shape);
        for (const Fit& fit : fits) {
            SCOPED_TRACE(std::string(shape.what) + ", " + fit.what);
            FakeNetwork network;
            TableAgent agent(network);
            serve(agent, shape);
            agent.cut_bulk_at(fit.cut_at);
            agent.too_big_above(fit.too_big_above);
            auto data = reader(shape, fit.max_repetitions);
            RowTexts visitor;
            EXPECT_EQ(data->get_table(&visitor, shape.every_column), kOk);
            EXPECT_EQ(visitor.rows, expected);
            EXPECT_EQ(data->get_table_reading(), fit.max_repetitions);  // no fallback
            ASSERT_FALSE(agent.requests.empty());
            for (const Request& request : agent.requests) {
                EXPECT_EQ(request.type, pms_pdu_type::kGetBulkRequest);
                EXPECT_EQ(request.version, 1);  // SNMPv2c
                EXPECT_EQ(request.non_repeaters, 0);
                EXPECT_GE(request.max_repetitions, 1);
            }
        }
    }
}

// Rows that fit one request cost one exchange; tooBig halves the rows
// asked, and an answer cut short makes the next request ask what fitted.
TEST(GetDataBulk, RowsAskedFollowTheAgent) {
    const Shape& forty = shapes()[7];
    const struct {
        Fit fit;
        std::vector<std::int32_t> asked;  // max-repetitions of each request
    } cases[] = {
        {{"64 rows asked: 32 of two columns, the budget of 64 bindings", 64}, {32, 32}},
        {{"16 rows a request", 16}, {16, 16, 16}},
        {{"tooBig above 20 bindings", 16, 0, 20}, {16, 8, 8, 8, 8, 8, 8}},
        {{"cut short at 12 bindings", 16, 12}, {16, 6, 6, 6, 6, 6, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fit.what);
        FakeNetwork network;
        TableAgent agent(network);
        serve(agent, forty);
        agent.cut_bulk_at(c.fit.cut_at);
        agent.too_big_above(c.fit.too_big_above);
        RowTexts visitor;
        EXPECT_EQ(reader(forty, c.fit.max_repetitions)->get_table(&visitor, false), kOk);
        EXPECT_EQ(visitor.rows.size(), 40u);
        std::vector<std::int32_t> asked;
        for (const Request& request : agent.requests) asked.push_back(request.max_repetitions);
        EXPECT_EQ(asked, c.asked);
    }
}

// An agent that refuses GetBulk, at once or after a first answer, never
// answers it, or cannot fit one row: the walk goes on with GetNext from
// where each column got to, says so, and later walks ask GetNext only.
TEST(GetDataBulk, ARefusedGetBulkFallsBackToGetNext) {
    const struct {
        const char* what;
        std::int32_t refusal;  // error-status, -1 no answer, 0 tooBig for one row
    } refusals[] = {{"genErr", 5}, {"noSuchName", 2}, {"no answer", -1}, {"tooBig for one row", 0}};
    for (const Shape& shape : {shapes()[2], shapes()[7], shapes()[9]}) {
        const Rows expected = getnext_rows(shape);
        for (const auto& refusal : refusals) {
            for (const std::size_t after : {std::size_t{0}, std::size_t{1}}) {
                SCOPED_TRACE(std::string(shape.what) + ", " + refusal.what + " after " + std::to_string(after));
                FakeNetwork network;
                TableAgent agent(network);
                serve(agent, shape);
                if (refusal.refusal == 0) {
                    agent.too_big_above(after == 0 ? 1 : 0);
                } else {
                    agent.refuse_bulk(refusal.refusal, after);
                }
                auto data = reader(shape, after == 0 ? 16 : 3);
                RowTexts visitor;
                EXPECT_EQ(data->get_table(&visitor, shape.every_column), kOk);
                if (refusal.refusal == 0 && after != 0) {  // never refused: nothing to fall back from
                    EXPECT_EQ(visitor.rows, expected);
                    continue;
                }
                EXPECT_EQ(visitor.rows, expected);
                EXPECT_EQ(data->get_table_reading(), 0);
                // GetBulk until the refusal, GetNext after it, all SNMPv2c.
                bool refused = false;
                for (const Request& request : agent.requests) {
                    EXPECT_EQ(request.version, 1);
                    if (request.type != pms_pdu_type::kGetBulkRequest) refused = true;
                    EXPECT_EQ(request.type, refused ? pms_pdu_type::kGetNextRequest : pms_pdu_type::kGetBulkRequest);
                }
                EXPECT_TRUE(refused);
                // The object remembers: a second walk asks with GetNext only.
                const std::size_t bulk_before = bulk_requests(agent);
                for (const std::string& column : shape.columns) data->add_oid_string(column.c_str(), false);
                RowTexts again;
                EXPECT_EQ(data->get_table(&again, shape.every_column), kOk);
                EXPECT_EQ(again.rows, expected);
                EXPECT_EQ(bulk_requests(agent), bulk_before);
            }
        }
    }
}

// GetBulk's rows run on past a table's end where GetNext stops: an object
// there that the agent fails to read (genErr) is no refusal of GetBulk.
// Fewer rows are asked until the answer stops short of it.
TEST(GetDataBulk, AFailingObjectPastTheTableIsNoRefusal) {
    const Shape long_beside_short = {"a long column beside one that ends after two rows",
                                     {kSupplies + "5", kSupplies + "9"},
                                     joined({rows_of(kSupplies + "5", 1, 200), rows_of(kSupplies + "9", 1, 2)})};
    for (const Shape& shape : {shapes()[0], shapes()[1], shapes()[7], shapes()[9], long_beside_short}) {
        SCOPED_TRACE(shape.what);
        FakeNetwork network;
        TableAgent agent(network);
        serve(agent, shape);
        agent.put("1.3.6.1.4.1.46712.99.1", "1", pms_tag::kInteger);  // what GetNext reads past the table
        agent.put("1.3.6.1.4.1.46712.99.2", "2", pms_tag::kInteger);
        agent.fail_at("1.3.6.1.4.1.46712.99.2");
        auto data = reader(shape, 16);
        RowTexts visitor;
        EXPECT_EQ(data->get_table(&visitor, shape.every_column), kOk);
        EXPECT_EQ(visitor.rows, getnext_rows(shape));
        EXPECT_EQ(data->get_table_reading(), 16);
        EXPECT_EQ(bulk_requests(agent), agent.requests.size());
        // Once the column that ran into it has ended, the rest is asked 16
        // rows at a time again (not one by one): 200 rows in some twenty.
        EXPECT_LE(agent.requests.size(), 25u);
    }
}

// An agent that does not answer the table with GetNext either (or has
// stopped answering) is not taken to refuse GetBulk.
TEST(GetDataBulk, ATableRefusedEitherWayKeepsGetBulk) {
    const Shape& shape = shapes()[0];
    FakeNetwork network;
    TableAgent agent(network);
    serve(agent, shape);
    agent.silent_under(kSupplies.substr(0, kSupplies.size() - 1));
    auto data = reader(shape, 16);
    RowTexts visitor;
    EXPECT_EQ(data->get_table(&visitor, false), kErrTimeout);
    EXPECT_TRUE(visitor.rows.empty());
    EXPECT_EQ(data->get_table_reading(), 16);
    ASSERT_EQ(agent.requests.size(), 2u);  // the GetBulk, then the GetNext
    EXPECT_EQ(agent.requests[1].type, pms_pdu_type::kGetNextRequest);
}

TEST(GetDataBulk, TableReadingIsChosenPerObject) {
    auto data = own(pmc_create_get_data(nullptr));
    EXPECT_EQ(data->get_table_reading(), -1);
    EXPECT_EQ(data->set_table_reading(-1), kErrBadArgument);
    EXPECT_EQ(data->get_table_reading(), -1);
    // Set before init: init keeps SNMPv2c.
    EXPECT_EQ(data->set_table_reading(0), kOk);
    EXPECT_EQ(data->init("10.0.0.7", P::IPv4, 161, 0, nullptr, 0, 0, 0, nullptr, nullptr, nullptr, 1000, 0, 0), kOk);
    FakeNetwork network;
    TableAgent agent(network, {{"1.3.6.1.2.1.1.5.0", "printer"}});
    data->add_oid_string("1.3.6.1.2.1.1.5", true);
    char name[64];
    EXPECT_EQ(data->get_text(name, sizeof name), kOk);
    ASSERT_EQ(agent.requests.size(), 1u);
    EXPECT_EQ(agent.requests[0].version, 1);
    EXPECT_EQ(data->get_table_reading(), 0);

    // SNMPv3 reads with GetNext.
    auto v3 = own(pmc_create_get_data(nullptr));
    EXPECT_EQ(v3->init("10.0.0.7", P::IPv4, 161, 2, "user", 0, 0, 0, nullptr, nullptr, nullptr, 1000, 0, 0), kOk);
    EXPECT_EQ(v3->set_table_reading(16), kErrBadArgument);
    EXPECT_EQ(v3->get_table_reading(), -1);
}

// No GetBulk asks for an answer of more bindings (columns times rows) than
// the object's budget: 64 unless raised, so that an agent that takes no
// more never has to cut one. The rows are the same whatever the budget.
TEST(GetDataBulk, EveryGetBulkStaysWithinTheBindingBudget) {
    std::vector<std::string> columns, objects;
    for (int column = 2; column <= 7; ++column) {
        columns.push_back(kSupplies + std::to_string(column));
        const auto rows = rows_of(columns.back(), 1, 40);
        objects.insert(objects.end(), rows.begin(), rows.end());
    }
    const Shape wide = {"six columns of forty rows", columns, objects};
    const Rows expected = getnext_rows(wide);
    const struct {
        std::int32_t budget;  // 0: as created
        std::size_t most;
    } budgets[] = {{0, 64}, {20, 20}, {256, 256}, {1, 6}};  // one row of every column at least
    std::size_t requests_at_64 = 0;
    for (const auto& b : budgets) {
        SCOPED_TRACE(b.budget);
        FakeNetwork network;
        TableAgent agent(network);
        serve(agent, wide);
        auto data = reader(wide, 64);
        if (b.budget != 0) {
            EXPECT_EQ(data->set_bulk_bindings(b.budget), kOk);
        }
        RowTexts visitor;
        EXPECT_EQ(data->get_table(&visitor, false), kOk);
        EXPECT_EQ(visitor.rows, expected);
        std::size_t widest = 0;
        for (const Request& request : agent.requests) {
            ASSERT_EQ(request.type, pms_pdu_type::kGetBulkRequest);
            widest = std::max(widest, request.oids.size() * static_cast<std::size_t>(request.max_repetitions));
        }
        EXPECT_LE(widest, b.most);
        if (b.budget == 0) requests_at_64 = agent.requests.size();
        if (b.budget == 256) {
            EXPECT_LT(agent.requests.size(), requests_at_64);
        }
    }
    auto data = reader(wide, 16);
    EXPECT_EQ(data->set_bulk_bindings(0), kErrBadArgument);
    EXPECT_EQ(data->set_bulk_bindings(IPmcGetData::kMaxBulkBindings + 1), kErrBadArgument);
}

// GetBulk answers that break the protocol in one column: the walk goes on
// with GetNext and loses nothing, and the agent is still read with GetBulk
// for its other tables.
TEST(GetDataBulk, ABrokenAnswerIsReadOnWithGetNext) {
    using Fault = TableAgent::BulkFault;
    const std::pair<const char*, Fault> faults[] = {{"a repeated OID", Fault::kRepeat},
                                                    {"an OID going backwards", Fault::kBackwards},
                                                    {"endOfMibView inside the column", Fault::kEndOfView},
                                                    {"noSuchInstance inside the column", Fault::kNoSuchInstance}};
    for (const Shape& shape : {shapes()[0], shapes()[2], shapes()[7], shapes()[9]}) {
        const Rows expected = getnext_rows(shape);
        for (const auto& [what, fault] : faults) {
            for (const std::string& column : {shape.columns.front(), shape.columns.back()}) {
                // endOfMibView in the last column of a table at the end of
                // the view is that end, as far as any answer can show.
                const bool objects_after = shape.objects.back().rfind(shape.columns.back(), 0) != 0;
                if (fault == Fault::kEndOfView && column == shape.columns.back() && !objects_after) continue;
                SCOPED_TRACE(std::string(shape.what) + ", " + what + " in " + column);
                FakeNetwork network;
                TableAgent agent(network);
                serve(agent, shape);
                agent.break_bulk(fault, column);
                auto data = reader(shape, 16);
                RowTexts visitor;
                EXPECT_EQ(data->get_table(&visitor, shape.every_column), kOk);
                EXPECT_EQ(visitor.rows, expected);
                EXPECT_EQ(data->get_table_reading(), 16);
            }
        }
    }
}

// An agent whose objects change between two requests and that cuts its
// answers anywhere in a row: each row holds its columns of one moment.
TEST(GetDataBulk, NoRowMixesTwoMoments) {
    const std::vector<std::string> columns = {kSupplies + "5", kSupplies + "6", kSupplies + "9"};
    for (const std::size_t cut : {std::size_t{7}, std::size_t{50}, std::size_t{64}}) {
        SCOPED_TRACE(cut);
        FakeNetwork network;
        TableAgent agent(network);
        int moment = 0;
        const auto put_all = [&] {
            for (const std::string& column : columns) {
                for (int row = 1; row <= 30; ++row) {
                    agent.put(column + ".1." + std::to_string(row), "moment " + std::to_string(moment));
                }
            }
        };
        put_all();
        agent.change_answers([&](Datagram&) {
            ++moment;
            put_all();
        });
        agent.cut_bulk_at(cut);
        auto data = reader({"", columns, {}}, 64);
        EXPECT_EQ(data->set_bulk_bindings(256), kOk);
        RowTexts visitor;
        EXPECT_EQ(data->get_table(&visitor, false), kOk);
        EXPECT_EQ(visitor.rows.size(), 30u);
        for (const auto& row : visitor.rows) {
            const std::string first = row.front().substr(row.front().find('='));
            for (const std::string& value : row) EXPECT_EQ(value.substr(value.find('=')), first) << value;
        }
    }
}
