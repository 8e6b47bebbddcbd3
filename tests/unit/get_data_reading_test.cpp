// How GetData reads an answer that lacks objects, how it behaves before
// init, and the table walk that keeps the columns of a row together.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "agent_double.h"
#include "fake_network.h"
#include "snmp/oid_text.h"
#include "snmp/pdu.h"
#include "row_texts.h"
#include "table_agent.h"
#include "test_objects.h"
#include "tolvcomm/get_data.h"
#include "tolvcomm/result_codes.h"

using namespace tolv;
using namespace tolv::testing;
using P = IPmcNetworkAddress;

namespace {
// Creates a GetData object and initialises it for the IPv4 host on port 161, expecting init to
// answer kOk. Every test in this file that talks to an agent starts from here, because the same
// calls made before init answer kErrEmpty.
Owned<IPmcGetData> made() {
    auto data = own(pmc_create_get_data(nullptr));
    EXPECT_EQ(data->init("10.0.0.7", P::IPv4, 161, 0, nullptr, 0, 0, 0, nullptr, nullptr, nullptr, 1000, 0, 0), kOk);
    return data;
}

// Three-way comparison of two dotted OIDs through oid_text::numeric_order: its sign says which OID
// sorts first. The SNMPv2c-style agent below uses it to find the next object after an asked OID.
int oid_order(const std::string& a, const std::string& b) {
    return oid_text::numeric_order(a.data(), a.size(), b.data(), b.size());
}

// Row visitor that keeps nothing and returns true for each row, so a walk goes on to its own end.
// It is used where only the walk's result code is checked.
struct NoRows : IPmcRowVisitor {
    bool on_row(IPmsPdu*) override { return true; }
};
}  // namespace

// An agent without the object answers, depending on its version, with an
// error-status over the request's bindings or with an exception value; the
// three Gets read the bindings all the same, and the error-status says why.
TEST(GetDataReading, TheGetsReadTheBindingsOfEveryAnswer) {
    const std::string asked = "1.3.6.1.2.1.25.2.2.0";
    // Each case fixes what the fake agent answers: the error-status, one tag shared by every
    // binding, and the value text. It also fixes what each read must give back: the integer read's
    // code and value, the text read's code and text, and get_value's code.
    const struct {
        const char* what;
        std::int32_t error_status;
        std::int32_t tag;
        std::string value;
        std::int32_t integer_result, integer;
        std::int32_t text_result;
        std::string text;
        std::int32_t value_result;  // get_value
    } cases[] = {
        {"a value", 0, pms_tag::kInteger, "524288", kOk, 524288, kOk, "524288", kOk},
        {"noSuchName (SNMPv1)", 2, pms_tag::kNull, "", kOk, -1, kErrNotSupported, "", kErrNotFound},
        {"genErr", 5, pms_tag::kNull, "", kOk, -1, kErrNotSupported, "", kErrNotFound},
        {"genErr over a value", 5, pms_tag::kInteger, "9", kOk, 9, kOk, "9", kErrNotFound},
        {"noSuchObject", 0, pms_tag::kNoSuchObject, "", kOk, -1, kErrNotSupported, "", kErrNotFound},
        {"noSuchInstance", 0, pms_tag::kNoSuchInstance, "", kOk, -1, kErrNotSupported, "", kErrNotFound},
        {"endOfMibView", 0, pms_tag::kEndOfMibView, "", kOk, -1, kErrNotSupported, "", kErrNotFound},
        {"a text where a number is read", 0, pms_tag::kOctetString, "many", kOk, -1, kOk, "many", kOk},
    };
    // A fresh network and object per case, so no answer or error-status of one case can reach the
    // next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeNetwork network;
        // The fake agent answers every OID of the request with the case's value, so the two-OID
        // request below gets two bindings. error-index is 1 only when error-status is non-zero,
        // pointing at the first binding.
        network.answer_with([&](const Datagram& sent) {
            const Request request = read_request(sent.bytes);
            Answer answer;
            for (const std::string& oid : request.oids) answer.bindings.emplace_back(oid, c.value);
            answer.tag = c.tag;
            answer.error_status = c.error_status;
            answer.error_index = c.error_status != 0 ? 1 : 0;
            return std::vector<Datagram>{{sent.host, sent.port, response_to(request, answer)}};
        });
        auto data = made();
        std::int32_t status = -1;
        std::int32_t index = -1;

        // The integer read answers kOk in every case; what differs is the number written. An
        // exception or NULL gives -1 (noSuchObject, for example), while "genErr over a value"
        // still gives 9. The binding is read whatever the error-status says.
        data->add_oid_string("1.3.6.1.2.1.25.2.2", true);
        std::int32_t integer = 0;
        EXPECT_EQ(data->get_data(&integer), c.integer_result);
        EXPECT_EQ(integer, c.integer);
        // The status and index kept from the last answer: genErr gives 5 and 1, a plain value
        // gives 0 and 0.
        data->get_error_status(&status, &index);
        EXPECT_EQ(status, c.error_status);
        EXPECT_EQ(index, c.error_status != 0 ? 1 : 0);

        // Two OIDs are queued before one array read, so both slots come from one answer and must
        // both hold the case's integer.
        std::int32_t two[2] = {0, 0};
        data->add_oid_string("1.3.6.1.2.1.25.2.2", true);
        data->add_oid_string("1.3.6.1.2.1.25.2.2", true);
        EXPECT_EQ(data->get_data(two, 2), c.integer_result);
        EXPECT_EQ(two[0], c.integer);
        EXPECT_EQ(two[1], c.integer);

        // The buffer starts as "untouched" so the check sees whether the text read wrote it. For a
        // NULL or an exception value the result is an empty string with kErrNotSupported, not the
        // old contents. A text that is no number ("many") still reads as text with kOk.
        char text[256] = "untouched";
        data->add_oid_string("1.3.6.1.2.1.25.2.2", true);
        EXPECT_EQ(data->get_data(text), c.text_result);
        EXPECT_EQ(std::string(text), c.text);

        // get_value answers kErrNotFound whenever the error-status is non-zero or the value is
        // NULL or an exception. This holds even for genErr over 9, which the integer read
        // accepted. Any value handed back is released here.
        IPmsValue* value = nullptr;
        data->add_oid_string("1.3.6.1.2.1.25.2.2", true);
        EXPECT_EQ(data->get_value(&value), c.value_result);
        if (value != nullptr) value->release();
    }
}

TEST(GetDataReading, EveryOperationBeforeInitAnswersACode) {
    // A list is created only so the walk call has somewhere to put rows; it must stay empty.
    auto data = own(pmc_create_get_data(nullptr));
    auto rows = own(pms_create_pdu_list(nullptr));
    std::int32_t value = 0;
    std::int32_t values[2] = {};
    char text[256];
    IPmsValue* taken = nullptr;
    NoRows visitor;
    // Each operation is wrapped in a lambda that captures by reference, so every call works on the
    // same uninitialised object and buffers.
    const struct {
        const char* what;
        std::function<std::int32_t()> call;
    } cases[] = {
        {"add_oid_string", [&] { return data->add_oid_string("1.3", true); }},
        {"add_oid_string with a value", [&] { return data->add_oid_string("1.3", "0", 1); }},
        {"set_data", [&] { return data->set_data(); }},
        {"walk", [&] { return data->get_data(rows.get(), "1.3.6.1.2.1.1"); }},
        {"text", [&] { return data->get_data(text); }},
        {"integers", [&] { return data->get_data(values, 2); }},
        {"integer", [&] { return data->get_data(&value); }},
        {"get_text", [&] { return data->get_text(text, sizeof text); }},
        {"get_value", [&] { return data->get_value(&taken); }},
        {"get_table", [&] { return data->get_table(&visitor, false); }},
    };
    // Each of the ten calls must answer kErrEmpty; the streamed name tells which call failed.
    for (const auto& c : cases) EXPECT_EQ(c.call(), kErrEmpty) << c.what;
    std::int32_t status = -1;
    std::int32_t index = -1;
    // Nothing was sent, so the error-status and error-index read back as 0 and 0 rather than the
    // -1 they were set to.
    data->get_error_status(&status, &index);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(rows->get_count(), 0u);
}

// A walk asks by OID: a large value in one answer does not travel back in
// the next request, which would then be too large to send or split.
TEST(GetDataReading, WalkRequestsCarryNoValues) {
    FakeNetwork network;
    const std::string column = "1.3.6.1.2.1.43.8.2.1.18";
    TableAgent agent(network);
    // Four rows of 10000 bytes each, plus one object in the next column (19). The walk of column
    // 18 ends when the agent answers with that next column's OID.
    for (int row = 1; row <= 4; ++row) agent.put(column + ".1." + std::to_string(row), std::string(10000, 'x'));
    agent.put("1.3.6.1.2.1.43.8.2.1.19.1.1", "next column");

    auto walk = made();
    walk->add_oid_string(column.c_str(), false);
    auto rows = own(pms_create_pdu_list(nullptr));
    // The same column is walked once through get_data with a list and a prefix, and once through
    // get_table, so both walk paths are checked.
    EXPECT_EQ(walk->get_data(rows.get(), column.c_str()), kOk);
    EXPECT_EQ(rows->get_count(), 4u);

    auto table = made();
    table->add_oid_string(column.c_str(), false);
    RowTexts visitor;
    EXPECT_EQ(table->get_table(&visitor, false), kOk);
    EXPECT_EQ(visitor.rows.size(), 4u);

    // Both walks together send ten requests. Every one stays under 100 bytes although each answer
    // carried a 10000-byte value, so no answered value is copied into a request.
    ASSERT_EQ(network.sent().size(), 10u);
    for (const Datagram& sent : network.sent()) EXPECT_LT(sent.bytes.size(), 100u);
}

// Real printers leave columns out, have rows in some columns only, and end
// tables at the end of their MIB; each row keeps its columns together.
TEST(GetDataReading, TableRowsKeepTheirColumnsTogether) {
    // Column OIDs are built from this entry prefix. at(5, "1.2") gives
    // "1.3.6.1.2.1.43.11.1.1.5.1.2", column 5 of row 1.2.
    const std::string entry = "1.3.6.1.2.1.43.11.1.1.";
    const auto at = [&](int column, const char* index) { return entry + std::to_string(column) + "." + index; };
    // Each case lists the columns asked, the objects the agent holds (all INTEGER), and the
    // expected rows as "oid=value" texts. A column without that row shows "=-", as in at(7, "1.1")
    // + "=-" in the first case, where column 7 holds nothing.
    const struct {
        const char* what;
        std::vector<int> columns;
        std::vector<std::pair<std::string, std::string>> objects;  // INTEGER values
        std::vector<std::vector<std::string>> rows;
    } cases[] = {
        {"an INTEGER column missing before another INTEGER column",
         {5, 7, 8},
         {{at(5, "1.1"), "3"}, {at(5, "1.2"), "21"}, {at(8, "1.1"), "100"}, {at(8, "1.2"), "200"}},
         {{at(5, "1.1") + "=3", at(7, "1.1") + "=-", at(8, "1.1") + "=100"},
          {at(5, "1.2") + "=21", at(7, "1.2") + "=-", at(8, "1.2") + "=200"}}},
        {"a column with a row missing in the middle",
         {5, 9},
         {{at(5, "1.2"), "3"}, {at(5, "1.3"), "3"}, {at(5, "1.30"), "4"}, {at(9, "1.2"), "40"}, {at(9, "1.30"), "-3"}},
         {{at(5, "1.2") + "=3", at(9, "1.2") + "=40"},
          {at(5, "1.3") + "=3", at(9, "1.3") + "=-"},
          {at(5, "1.30") + "=4", at(9, "1.30") + "=-3"}}},
        {"the last column followed by another table's INTEGER",
         {5, 9},
         {{at(5, "1.1"), "3"}, {at(5, "1.2"), "3"}, {at(9, "1.1"), "50"}, {"1.3.6.1.2.1.43.12.1.1.2.1.1", "7"}},
         {{at(5, "1.1") + "=3", at(9, "1.1") + "=50"}, {at(5, "1.2") + "=3", at(9, "1.2") + "=-"}}},
        {"the last column at the end of the agent's MIB, one row short",
         {5, 9},
         {{at(5, "1.1"), "3"}, {at(5, "1.2"), "3"}, {at(9, "1.1"), "50"}},
         {{at(5, "1.1") + "=3", at(9, "1.1") + "=50"}, {at(5, "1.2") + "=3", at(9, "1.2") + "=-"}}},
        {"the first column missing: no rows", {4, 5}, {{at(5, "1.1"), "3"}}, {}},
        {"the first column skips a row another column has",
         {5, 9},
         {{at(5, "1.1"), "3"}, {at(5, "1.3"), "4"}, {at(9, "1.1"), "10"}, {at(9, "1.2"), "20"}, {at(9, "1.3"), "30"}},
         {{at(5, "1.1") + "=3", at(9, "1.1") + "=10"}, {at(5, "1.3") + "=4", at(9, "1.3") + "=30"}}},
    };
    // Every case runs twice: once with TableAgent alone, once with the SNMPv2c-style handler
    // below. The trace names the two runs after how each ends a column: noSuchName or
    // endOfMibView.
    for (const bool v1 : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (v1 ? " (noSuchName)" : " (endOfMibView)"));
            FakeNetwork network;
            TableAgent v1_agent(network);
            // The objects are loaded into the TableAgent in both runs; in the second run the
            // handler below also answers from the same objects.
            for (const auto& [oid, value] : c.objects) v1_agent.put(oid, value, pms_tag::kInteger);
            if (!v1) {
                // An SNMPv2c-style agent: endOfMibView for a column past the
                // end, the other bindings answered.
                network.answer_with([&](const Datagram& sent) {
                    const Request request = read_request(sent.bytes);
                    Answer answer;
                    for (const std::string& oid : request.oids) {
                        // A GetNext answer: for each asked OID, pick the smallest object strictly
                        // after it. In the third case, asking at(9, "1.1") returns
                        // "1.3.6.1.2.1.43.12.1.1.2.1.1", outside column 9, which ends that column.
                        auto next = c.objects.end();
                        for (auto it = c.objects.begin(); it != c.objects.end(); ++it) {
                            if (oid_order(it->first, oid) > 0 && (next == c.objects.end() ||
                                                                  oid_order(it->first, next->first) < 0)) {
                                next = it;
                            }
                        }
                        // When no object follows, the asked OID is echoed with an empty value and
                        // the endOfMibView tag; otherwise the successor comes back tagged INTEGER.
                        answer.bindings.emplace_back(next == c.objects.end() ? oid : next->first,
                                                     next == c.objects.end() ? "" : next->second);
                        answer.tags.push_back(next == c.objects.end() ? pms_tag::kEndOfMibView : pms_tag::kInteger);
                    }
                    return std::vector<Datagram>{{sent.host, sent.port, response_to(request, answer)}};
                });
            }
            auto data = made();
            // Columns are added without an index, in the order the case lists them; the first one
            // names the rows when get_table is called with false.
            for (const int column : c.columns) data->add_oid_string((entry + std::to_string(column)).c_str(), false);
            RowTexts visitor;
            EXPECT_EQ(data->get_table(&visitor, false), kOk);
            EXPECT_EQ(visitor.rows, c.rows);
            // A bound on requests: with two expected rows at most five may be sent. A column that
            // has ended must not be asked again in later requests.
            EXPECT_LE(network.sent().size(), c.rows.size() + 3);  // a column that ended is asked no more
        }
    }
}

TEST(GetDataReading, TableWalkEndsAndFails) {
    const std::string column = "1.3.6.1.2.1.25.3.2.1.3";
    FakeNetwork network;
    TableAgent agent(network);
    // Five rows under one column, all answered by the TableAgent.
    for (int row = 1; row <= 5; ++row) agent.put(column + "." + std::to_string(row), "row");

    // The visitor says stop.
    auto data = made();
    data->add_oid_string(column.c_str(), false);
    RowTexts visitor;
    // The visitor asks to stop after its second row. get_table still answers kOk and delivers
    // exactly two rows.
    visitor.stop_after = 2;
    EXPECT_EQ(data->get_table(&visitor, false), kOk);
    EXPECT_EQ(visitor.rows.size(), 2u);

    // No column to walk.
    auto empty = made();
    // No column was added to this object, so get_table refuses with kErrBadArgument. It refuses
    // the same way for a null visitor.
    EXPECT_EQ(empty->get_table(&visitor, false), kErrBadArgument);
    EXPECT_EQ(empty->get_table(nullptr, false), kErrBadArgument);

    // A table that never ends stops at the walk's limit.
    FakeNetwork endless_network;
    TableAgent endless(endless_network);
    // endless_under makes this agent answer more rows under the prefix without end. The walk must
    // give up at its own limit, which it reports as kErrNoMemory.
    endless.endless_under("1.3.6.1.2.1.43.18.1.1");
    auto long_walk = made();
    long_walk->add_oid_string("1.3.6.1.2.1.43.18.1.1.2", false);
    NoRows ignore;
    EXPECT_EQ(long_walk->get_table(&ignore, false), kErrNoMemory);

    // genErr fails the walk; an agent that answers the same row again ends it.
    for (const auto& [status, result] : {std::pair{5, kErrNotFound}, std::pair{0, kOk}}) {
        FakeNetwork odd;
        int answered = 0;
        // status is copied into the capture because a lambda cannot capture a structured binding
        // before C++20. The agent always answers the same binding, column.1. Only its second
        // answer (answered == 1) carries the status.
        odd.answer_with([&, status = status](const Datagram& sent) {
            const Request request = read_request(sent.bytes);
            Answer answer;
            answer.bindings = {{column + ".1", "row"}};
            if (answered++ == 1) answer.error_status = status;
            answer.error_index = status != 0 ? 1 : 0;
            return std::vector<Datagram>{{sent.host, sent.port, response_to(request, answer)}};
        });
        auto walk = made();
        walk->add_oid_string(column.c_str(), false);
        RowTexts rows;
        // Either way exactly one row is kept and exactly two answers are read: a repeated row, or
        // a genErr, stops the walk without a third request.
        EXPECT_EQ(walk->get_table(&rows, false), result);
        EXPECT_EQ(rows.rows.size(), 1u);
        EXPECT_EQ(answered, 2);
    }
}

// An SNMPv1 agent refuses a GetNext past the end of its view (noSuchName).
// Once the column that names the rows is refused the table has no further
// row: the walk ends with that answer instead of asking the other columns
// again, one refusal at a time.
TEST(GetDataReading, ARefusedFirstColumnEndsTheWalk) {
    const std::string alerts = "1.3.6.1.2.1.43.18.1.1.";
    const std::string supplies = "1.3.6.1.2.1.43.11.1.1.";
    const std::string jobs = "1.3.6.1.4.1.46712.8.59.";
    // Each case lists the columns asked, every object the agent holds, the expected row count, and
    // the exact number of requests. A refusal of the first column must end the walk at once.
    const struct {
        const char* what;
        std::vector<std::string> columns;
        std::vector<std::string> objects;  // the agent's whole view
        std::size_t rows;
        std::size_t exchanges;
    } cases[] = {
        {"an empty table after the last object",
         {alerts + "2", alerts + "4", alerts + "5", alerts + "6", alerts + "7", alerts + "8"},
         {supplies + "9.1.1"},
         0,
         1},
        {"the first column the last in the view",
         {supplies + "9", supplies + "8", supplies + "6"},
         {supplies + "6.1.1", supplies + "6.1.2", supplies + "8.1.1", supplies + "8.1.2", supplies + "9.1.1",
          supplies + "9.1.2"},
         2,
         3},
        {"joined tables after the last object",
         {jobs + "6.1.1.4", jobs + "6.1.1.9", jobs + "16.1.1.5", jobs + "10.1.1.7", jobs + "10.1.1.10"},
         {"1.3.6.1.2.1.1.5.0"},
         0,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeNetwork network;
        TableAgent agent(network);
        // Every object holds the INTEGER 1. In the first and third cases the only object sorts
        // before all asked columns, so the first GetNext of the first column is refused. One
        // exchange then ends the walk with no rows.
        for (const std::string& oid : c.objects) agent.put(oid, "1", pms_tag::kInteger);
        auto data = made();
        for (const std::string& column : c.columns) data->add_oid_string(column.c_str(), false);
        RowTexts visitor;
        EXPECT_EQ(data->get_table(&visitor, false), kOk);
        EXPECT_EQ(visitor.rows.size(), c.rows);
        // The exchange count is exact. For "the first column the last in the view", two rows plus
        // the refused third request make 3.
        EXPECT_EQ(network.sent().size(), c.exchanges);
    }
}

// One walk may join several tables. Indexed alike, they join by index (a
// row one lacks is absent); indexed otherwise (a job table by device and
// number, its identifier table by the identifier's octets), their rows are
// paired one by one, in the order each table gives them.
TEST(GetDataReading, TablesOfOneWalkPairRowByRow) {
    // Three tables are joined: job column 9, a count column (counts ends in "5."), and an
    // identifier column (ids ends in "7."). The trailing dots are cut off further down to get
    // column OIDs.
    const std::string jobs = "1.3.6.1.4.1.46712.8.59.6.1.1.";
    const std::string ids = "1.3.6.1.4.1.46712.8.59.10.1.1.7.";
    const std::string counts = "1.3.6.1.4.1.46712.8.59.16.1.1.5.";
    const struct {
        const char* what;
        std::vector<std::string> id_rows;  // indexes of the identifier table
        std::vector<std::string> texts;    // the identifier column of each job row ("-": absent)
    } cases[] = {
        {"indexed alike", {"101.1", "101.2", "104.1"}, {ids + "101.1=21", ids + "101.2=22", ids + "104.1=23"}},
        {"indexed by the identifier",
         {"101.4.74.66.45.55", "101.8.74.66.45.48.48.48.48.49", "104.8.83.67.78.0.0.0.0.1"},
         {ids + "101.4.74.66.45.55=21", ids + "101.8.74.66.45.48.48.48.48.49=22", ids + "104.8.83.67.78.0.0.0.0.1=23"}},
        {"fewer identifier rows than jobs", {"101.8.1.2.3.4.5.6.7.8"}, {ids + "101.8.1.2.3.4.5.6.7.8=21", ids.substr(0, ids.size() - 1) + "=-", ids.substr(0, ids.size() - 1) + "=-"}},
        {"indexed alike, a job without its identifier row",
         {"101.1", "104.1"},
         {ids + "101.1=21", ids + "101.2=-", ids + "104.1=22"}},
        {"more identifier rows than jobs", {"1", "2", "3", "4", "5"}, {ids + "1=21", ids + "2=22", ids + "3=23"}},
        // Indexed alike, whichever row the identifier table starts with: a
        // job never takes another job's identifier.
        {"indexed alike, the first job without its identifier row",
         {"101.2", "104.1"},
         {ids + "101.1=-", ids + "101.2=21", ids + "104.1=22"}},
        {"indexed alike, an identifier row before the first job",
         {"100.7", "101.1", "101.2", "104.1"},
         {ids + "101.1=22", ids + "101.2=23", ids + "104.1=24"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeNetwork network;
        TableAgent agent(network);
        // The job and count tables share the indexes 101.1, 101.2 and 104.1. Job values are 1 to 3
        // and counts 10 to 12, so each expected row can be built from its position.
        const char* const job_rows[] = {"101.1", "101.2", "104.1"};
        for (int i = 0; i < 3; ++i) {
            agent.put(jobs + "9." + job_rows[i], std::to_string(1 + i), pms_tag::kInteger);
            agent.put(counts + job_rows[i], std::to_string(10 + i), pms_tag::kInteger);
        }
        // Identifier rows get 21, 22, … in the order the case lists them. Which job receives which
        // number shows how the tables were paired.
        for (std::size_t i = 0; i < c.id_rows.size(); ++i) {
            agent.put(ids + c.id_rows[i], std::to_string(21 + i), pms_tag::kInteger);
        }
        auto data = made();
        // The job column comes first, so its rows name the table rows. substr drops the trailing
        // dot from counts and ids to make their column OIDs.
        for (const std::string& column : {jobs + "9", counts.substr(0, counts.size() - 1), ids.substr(0, ids.size() - 1)}) {
            data->add_oid_string(column.c_str(), false);
        }
        RowTexts visitor;
        EXPECT_EQ(data->get_table(&visitor, false), kOk);
        ASSERT_EQ(visitor.rows.size(), 3u);
        // The first two columns must always keep their own row. Only the identifier column varies.
        // In "fewer identifier rows than jobs" the first job takes 21 and the other two show the
        // bare column OID with "=-". In "an identifier row before the first job" the 21 of 100.7
        // goes to no job, and the jobs take 22, 23 and 24.
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(visitor.rows[i][0], jobs + "9." + job_rows[i] + "=" + std::to_string(1 + i));
            EXPECT_EQ(visitor.rows[i][1], counts + job_rows[i] + "=" + std::to_string(10 + i));
            EXPECT_EQ(visitor.rows[i][2], c.texts[i]);
        }
    }
}

// Printers of any maker often lack a table's first column: read with the
// rows of every column, the table has every index that any column has.
TEST(GetDataReading, RowsOfEveryColumn) {
    const std::string entry = "1.3.6.1.2.1.43.8.2.1.";
    FakeNetwork network;
    TableAgent agent(network);
    // Column 2 holds nothing, column 9 has rows 1.1 and 1.2, and column 13 has rows 1.2 and 1.5.
    // The union of indexes is 1.1, 1.2 and 1.5.
    agent.put(entry + "9.1.1", "500", pms_tag::kInteger);
    agent.put(entry + "9.1.2", "250", pms_tag::kInteger);
    agent.put(entry + "13.1.2", "Tray 2");
    agent.put(entry + "13.1.5", "Tray 5");  // a name without a capacity
    auto data = made();
    for (const char* column : {"2", "9", "13"}) data->add_oid_string((entry + column).c_str(), false);
    RowTexts visitor;
    // With true, rows come from every column's indexes in order, and each column lacking an index
    // shows "=-". Row 1.5, for example, has only the name "Tray 5".
    EXPECT_EQ(data->get_table(&visitor, true), kOk);
    EXPECT_EQ(visitor.rows, (std::vector<std::vector<std::string>>{
                                {entry + "2.1.1=-", entry + "9.1.1=500", entry + "13.1.1=-"},
                                {entry + "2.1.2=-", entry + "9.1.2=250", entry + "13.1.2=Tray 2"},
                                {entry + "2.1.5=-", entry + "9.1.5=-", entry + "13.1.5=Tray 5"}}));
    RowTexts first_column_rows;
    auto again = made();
    for (const char* column : {"2", "9", "13"}) again->add_oid_string((entry + column).c_str(), false);
    // With false, rows come from the first column alone, column 2, which has none, so no row at
    // all is delivered.
    EXPECT_EQ(again->get_table(&first_column_rows, false), kOk);
    EXPECT_TRUE(first_column_rows.rows.empty());
}
