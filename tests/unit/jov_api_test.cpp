// The plug-in API's argument checks over all 36 functions, and the rules
// of the context behind a handle, through the scripted network.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <utility>

#include "fake_network.h"
#include "table_agent.h"
#include "tolvcomm/result_codes.h"
#include "tolvcomm/value.h"
#include "tolvprobe/jov.h"

using namespace tolv;
using namespace tolv::testing;

namespace {
// A context made and ended by the test.
struct Context {
    // Each test builds its own handle. The destructor ends it when the scope closes, even after a
    // failed ASSERT returns early, so no context carries over into the next case.
    Context() { EXPECT_EQ(JOVInit(&handle), kOk); }
    ~Context() { JOVUnInit(handle); }
    void* handle = nullptr;
};

// This is one character past the longest community that is accepted.
// CommunitiesReachTheRequestsWhole sets 255 characters and gets kOk, while these 256 get -2.
const std::string kTooLongCommunity(256, 'c');
// The calls below refuse a 64-character filter and a 64-character address with -2 on both kinds of
// handle.
const std::string kTooLongFilter(64, '1');
const std::string kTooLongAddress(64, '1');

// Every function with a handle that is null, made up, or valid but not
// bound to a device, and its other arguments null or out of range.
struct Call {
    // This label goes into SCOPED_TRACE, so a failed expectation names the call and the argument
    // it got wrong.
    const char* what;
    // The call takes only the handle and returns the function's result. Functions that return
    // nothing are wrapped with a comma expression so that they yield 0.
    std::function<std::int32_t(void*)> call;
    // This is -2 for every entry except the two void functions and GetDeviceNext, which give 0.
    // The handle is therefore checked before any other argument, including a command name the
    // unbound handle rejects with -5.
    std::int32_t null_handle;  // with a null or made-up handle
    // A valid handle with no device shows which check comes next. A bad argument gives -2, an
    // unknown command, transport 3 or a nonzero CommandInteger gives -5, and a call that needs a
    // bound device gives -8.
    std::int32_t unbound;      // with a valid handle and no device
};

// The outputs are static because the lambdas capture nothing and run after calls() has returned. A
// local buffer would be gone by the time the lambda runs.
std::vector<Call> calls() {
    static char buffer[256];
    static std::int32_t number;
    static std::uint32_t unsigned_number;
    static std::int16_t flag;
    static JOVStorageInfo storage;
    static JOVDeviceInfo device;
    static JOVInputTrayInfo input;
    static JOVOutputTrayInfo output;
    static JOVTonerInfo toner;
    static JOVAlertInfo alert;
    static JOVJobInfo job;
    static JOVPrinterInfo printer;
    // This empty USM setting is captured by copy as [none], so each std::function keeps its own
    // copy alive.
    const JOVUSMSettings none{};
    // The same output pointers are shared by every entry. The test only checks result codes, so
    // what a call writes into them does not matter.
    return {
        {"CommandString null command", [](void* h) { return JOVCommandString(h, nullptr, "x"); }, -2, -2},
        {"CommandString null value", [](void* h) { return JOVCommandString(h, "CmdSetCommunityFind", nullptr); }, -2, -2},
        {"CommandString lower case", [](void* h) { return JOVCommandString(h, "cmdsetcommunityfind", "x"); }, -2, -5},
        {"CommandString 256 characters",
         [](void* h) { return JOVCommandString(h, "CmdSetCommunityWrite", kTooLongCommunity.c_str()); }, -2, -2},
        {"CommandInteger 1", [](void* h) { return JOVCommandInteger(h, "any", 1); }, -2, -5},
        {"CommandInteger 0", [](void* h) { return JOVCommandInteger(h, "any", 0); }, -2, -2},
        {"CommandInteger null command", [](void* h) { return JOVCommandInteger(h, nullptr, 7); }, -2, -5},
        {"FindDeviceSNMP null count", [](void* h) { return JOVFindDeviceSNMP(h, nullptr, 1, 10, 0, nullptr); }, -2, -2},
        {"FindDeviceSNMP transport 4", [](void* h) { return JOVFindDeviceSNMP(h, nullptr, 4, 10, 0, &number); }, -2, -2},
        {"FindDeviceSNMP transport 3", [](void* h) { return JOVFindDeviceSNMP(h, nullptr, 3, 10, 0, &number); }, -2, -5},
        {"FindDeviceSNMP IPX without destination",
         [](void* h) { return JOVFindDeviceSNMP(h, nullptr, 2, 10, 0, &number); }, -2, -2},
        {"FindDeviceSNMPEx null count",
         [none](void* h) { return JOVFindDeviceSNMPEx(h, nullptr, 1, 0, none, 10, 0, nullptr); }, -2, -2},
        {"FindDeviceSNMPEx transport 0",
         [none](void* h) { return JOVFindDeviceSNMPEx(h, nullptr, 0, 0, none, 10, 0, &number); }, -2, -2},
        {"FindAddFilter null", [](void* h) { return JOVFindAddFilter(h, nullptr); }, -2, -2},
        {"FindAddFilter 64 characters", [](void* h) { return JOVFindAddFilter(h, kTooLongFilter.c_str()); }, -2, -2},
        {"FindClearFilter", [](void* h) { return (JOVFindClearFilter(h), 0); }, 0, 0},
        {"FindResetPosition", [](void* h) { return (JOVFindResetPosition(h), 0); }, 0, 0},
        {"GetDeviceNext before a search", [](void* h) { return std::int32_t{JOVGetDeviceNext(h, buffer, buffer, buffer, buffer)}; }, 0, 0},
        {"GetDeviceNext null buffer", [](void* h) { return std::int32_t{JOVGetDeviceNext(h, buffer, nullptr, buffer, buffer)}; }, 0, 0},
        {"InitDevice null address", [](void* h) { return JOVInitDevice(h, nullptr, 1, 10, 0); }, -2, -2},
        {"InitDevice transport 7", [](void* h) { return JOVInitDevice(h, "10.0.0.7", 7, 10, 0); }, -2, -2},
        {"InitDevice 64-character address", [](void* h) { return JOVInitDevice(h, kTooLongAddress.c_str(), 1, 10, 0); }, -2, -2},
        {"InitDevice IPv6 text for IPv4", [](void* h) { return JOVInitDevice(h, "fe80::7", 1, 10, 0); }, -2, -2},
        {"InitDeviceEx transport 3", [none](void* h) { return JOVInitDeviceEx(h, "10.0.0.7", 3, 0, none, 10, 0); }, -2, -2},
        {"IsSupportedOID empty", [](void* h) { return std::int32_t{JOVIsSupportedOID(h, "")}; }, -2, 0},
        {"RefreshOptions", [](void* h) { return JOVRefreshOptions(h); }, -2, -8},
        {"GetOptionValueBoolean null key", [](void* h) { return JOVGetOptionValueBoolean(h, nullptr, 0, &flag); }, -2, -2},
        {"GetOptionValueBoolean", [](void* h) { return JOVGetOptionValueBoolean(h, "Scanner", 0, &flag); }, -2, -8},
        {"GetOptionValueInteger null value", [](void* h) { return JOVGetOptionValueInteger(h, "x", 0, nullptr); }, -2, -2},
        {"GetOptionValueInteger", [](void* h) { return JOVGetOptionValueInteger(h, "NumberOfInputTray", 0, &number); }, -2, -8},
        {"GetOptionValueUInteger", [](void* h) { return JOVGetOptionValueUInteger(h, "x", 0, &unsigned_number); }, -2, -8},
        {"GetOptionValueString null buffer", [](void* h) { return JOVGetOptionValueString(h, "SysName", 0, nullptr); }, -2, -2},
        {"GetOptionValueString", [](void* h) { return JOVGetOptionValueString(h, "SysName", 0, buffer); }, -2, -8},
        {"GetNumberOfStorageInfo null", [](void* h) { return JOVGetNumberOfStorageInfo(h, nullptr); }, -2, -2},
        {"GetNumberOfStorageInfo", [](void* h) { return JOVGetNumberOfStorageInfo(h, &number); }, -2, -8},
        {"GetStorageInfo", [](void* h) { return JOVGetStorageInfo(h, 0, &storage); }, -2, -8},
        {"GetNumberOfDeviceInfo", [](void* h) { return JOVGetNumberOfDeviceInfo(h, &number); }, -2, -8},
        {"GetDeviceInfo null", [](void* h) { return JOVGetDeviceInfo(h, 0, nullptr); }, -2, -2},
        {"GetDeviceInfo", [](void* h) { return JOVGetDeviceInfo(h, -1, &device); }, -2, -8},
        {"GetNumberOfInputTrayInfo", [](void* h) { return JOVGetNumberOfInputTrayInfo(h, &number); }, -2, -8},
        {"GetInputTrayInfo", [](void* h) { return JOVGetInputTrayInfo(h, 0, &input); }, -2, -8},
        {"GetNumberOfOutputTrayInfo", [](void* h) { return JOVGetNumberOfOutputTrayInfo(h, &number); }, -2, -8},
        {"GetOutputTrayInfo", [](void* h) { return JOVGetOutputTrayInfo(h, 0, &output); }, -2, -8},
        {"GetNumberOfTonerInfo", [](void* h) { return JOVGetNumberOfTonerInfo(h, &number); }, -2, -8},
        {"GetTonerInfo", [](void* h) { return JOVGetTonerInfo(h, 0, &toner); }, -2, -8},
        {"GetNumberOfAlertInfo", [](void* h) { return JOVGetNumberOfAlertInfo(h, &number); }, -2, -8},
        {"GetAlertInfo", [](void* h) { return JOVGetAlertInfo(h, 0, &alert); }, -2, -8},
        {"GetNumberOfJobInfo kind 3", [](void* h) { return JOVGetNumberOfJobInfo(h, 3, &number); }, -2, -2},
        {"GetNumberOfJobInfo kind -1", [](void* h) { return JOVGetNumberOfJobInfo(h, -1, &number); }, -2, -2},
        {"GetNumberOfJobInfo", [](void* h) { return JOVGetNumberOfJobInfo(h, 0, &number); }, -2, -8},
        {"GetJobInfo", [](void* h) { return JOVGetJobInfo(h, 0, &job); }, -2, -8},
        {"GetPrinterInfo null", [](void* h) { return JOVGetPrinterInfo(h, nullptr); }, -2, -2},
        {"GetPrinterInfo", [](void* h) { return JOVGetPrinterInfo(h, &printer); }, -2, -8},
        {"CancelJob null", [](void* h) { return JOVCancelJob(h, nullptr); }, -2, -2},
        {"CancelJob", [](void* h) { return JOVCancelJob(h, "SECURE01"); }, -2, -8},
        {"GetCharSet which 2", [](void* h) { return JOVGetCharSet(h, 2, &number); }, -2, -2},
        {"GetCharSet null", [](void* h) { return JOVGetCharSet(h, 0, nullptr); }, -2, -2},
        {"GetCharSet", [](void* h) { return JOVGetCharSet(h, 1, &number); }, -2, -8},
        {"GetRecordText null length",
         [](void* h) { return JOVGetRecordText(h, JOV_TABLE_ALERT, 0, 20, buffer, 256, nullptr); }, -2, -2},
        {"GetRecordText", [](void* h) { return JOVGetRecordText(h, JOV_TABLE_ALERT, 0, 20, buffer, 256, &number); },
         -2, -8},
        {"ReadStatusAtOnce null count", [](void* h) { return JOVReadStatusAtOnce(h, nullptr); }, -2, -2},
        {"ReadStatusAtOnce", [](void* h) { return JOVReadStatusAtOnce(h, &number); }, -2, -8},
        {"ForgetStatusReading", [](void* h) { return JOVForgetStatusReading(h); }, -2, -8},
        {"SetBulkBindings", [](void* h) { return JOVSetBulkBindings(h, 64); }, -2, -8},
    };
}
}  // namespace

TEST(JovApi, EveryFunctionRefusesBadArgumentsWithItsResult) {
    FakeNetwork network;  // nothing answers: a call that sent would time out
    // The address of this int is passed as a handle that JOVInit never returned. It must be
    // refused exactly as null is.
    int made_up = 0;
    // A device that fails to bind leaves an option object but no status object.
    Context bind_failed;
    // Nothing answers on the network, so binding times out. This handle then stays in a different
    // state from a handle that was never bound, as the checks after the loop show.
    EXPECT_EQ(JOVInitDevice(bind_failed.handle, "10.0.0.7", 1, 10, 0), kErrTimeout);
    for (const Call& c : calls()) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(nullptr), c.null_handle);
        EXPECT_EQ(c.call(&made_up), c.null_handle);
        // A fresh context for each call keeps earlier calls, such as an added filter or a set
        // community, from changing the unbound result.
        Context bound_to_nothing;
        EXPECT_EQ(c.call(bound_to_nothing.handle), c.unbound);
    }
    std::int32_t count = 0;
    // The same storage call that gives -8 on a never-bound handle gives kErrEmpty here. The failed
    // bind is therefore not treated as no bind at all.
    EXPECT_EQ(JOVGetNumberOfStorageInfo(bind_failed.handle, &count), kErrEmpty);
    EXPECT_EQ(JOVRefreshOptions(bind_failed.handle), kErrTimeout);  // the option object is there
    // JOVInit needs somewhere to write the handle, so a null out-pointer is refused.
    EXPECT_EQ(JOVInit(nullptr), kErrBadArgument);
    // JOVUnInit returns nothing. These two lines pass as long as ending a null or made-up handle
    // returns without crashing.
    JOVUnInit(nullptr);
    JOVUnInit(&made_up);
}

// Transport 1 is the one every InitDevice call in these tests uses. Only that transport reports 1
// here.
TEST(JovApi, TransportAvailability) {
    EXPECT_EQ(JOVTransportAvailable(1), 1);  // this host has an IPv4 network
    EXPECT_EQ(JOVTransportAvailable(2), 0);  // no IPX on Linux
    EXPECT_EQ(JOVTransportAvailable(3), 0);
    EXPECT_EQ(JOVTransportAvailable(4), 0);
    EXPECT_EQ(JOVTransportAvailable(-1), 0);
}

// After JOVUnInit, the old pointer is refused with kErrBadArgument, just like a made-up handle,
// rather than reaching freed state.
TEST(JovApi, AnEndedHandleIsRefused) {
    void* handle = nullptr;
    ASSERT_EQ(JOVInit(&handle), kOk);
    JOVUnInit(handle);
    std::int32_t count = 0;
    EXPECT_EQ(JOVGetNumberOfAlertInfo(handle, &count), kErrBadArgument);
    JOVUnInit(handle);  // a second end is ignored
}

// A 255-character community must reach the wire unshortened, and separate read and write
// communities must each go out on their own requests.
TEST(JovApi, CommunitiesReachTheRequestsWhole) {
    const std::string longest(255, 'k');
    FakeNetwork network;
    TableAgent agent(network);
    // The device's sysObjectID decides which OIDs JOVIsSupportedOID accepts once the handle is
    // bound.
    agent.put("1.3.6.1.2.1.1.2.0", "1.3.6.1.4.1.32473.1.1.2.1.3.7.86.84.45.81.84.53.56", pms_tag::kObjectIdentifier);
    Context c;
    // The GetOption community is the one the bind's reads carry, as the check on the last request
    // after InitDevice shows.
    ASSERT_EQ(JOVCommandString(c.handle, "CmdSetCommunityGetOption", longest.c_str()), kOk);
    ASSERT_EQ(JOVCommandString(c.handle, "CmdSetCommunityWrite", "writer"), kOk);
    ASSERT_EQ(JOVInitDevice(c.handle, "10.0.0.7", 1, 100, 0), kOk);
    ASSERT_FALSE(agent.requests.empty());
    EXPECT_EQ(agent.requests.back().community, longest);
    // Once a device is bound, an empty or null OID gives 1, where the unbound handle gave 0 for an
    // empty one. A prefix of the sysObjectID gives 1, and another enterprise's prefix gives 0.
    EXPECT_EQ(JOVIsSupportedOID(c.handle, ""), 1);
    EXPECT_EQ(JOVIsSupportedOID(c.handle, nullptr), 1);
    EXPECT_EQ(JOVIsSupportedOID(c.handle, "1.3.6.1.4.1.32473.1"), 1);
    EXPECT_EQ(JOVIsSupportedOID(c.handle, "1.3.6.1.4.1.46712"), 0);
    // The job "J1" is read again with the read community; the agent has no
    // cancel object for it.
    agent.put("1.3.6.1.4.1.46712.8.59.6.1.1.4.1.2.74.49", "1.3.6.1.4.1.46712.8.58.2.1", pms_tag::kObjectIdentifier);
    agent.put("1.3.6.1.4.1.46712.8.59.10.1.1.7.1.2.74.49", "21", pms_tag::kInteger);
    // The last request is a SET, so this kErrNotFound comes from the agent's answer and not from
    // the identifier check before sending.
    EXPECT_EQ(JOVCancelJob(c.handle, "J1"), kErrNotFound);
    EXPECT_EQ(agent.requests.back().type, pms_pdu_type::kSetRequest);
    EXPECT_EQ(agent.requests.back().community, "writer");
    EXPECT_EQ(agent.requests[agent.requests.size() - 2].community, longest);
}

// A text a record field cannot hold (zero octets, more than 255 octets)
// comes whole beside it; the record keeps what its field holds.
TEST(JovApi, RecordTextsComeWhole) {
    using namespace std::string_literals;
    // These are ten octets with a zero first. A C-string record field therefore holds nothing,
    // while GetRecordText returns all ten.
    const std::string utf16 = "\0T\0o\0n\0e\0r"s;
    // This text is longer than the 255 octets a record field holds.
    const std::string long_text(300, 'x');
    FakeNetwork network;
    TableAgent agent(network);
    agent.put("1.3.6.1.2.1.1.2.0", "1.3.6.1.4.1.32473.2.9.1", pms_tag::kObjectIdentifier);
    // These are three supply rows of the Printer MIB's marker supplies table. Only the first two
    // have a description column.
    agent.put("1.3.6.1.2.1.43.11.1.1.5.1.1", "3", pms_tag::kInteger);
    agent.put("1.3.6.1.2.1.43.11.1.1.6.1.1", utf16);
    agent.put("1.3.6.1.2.1.43.11.1.1.5.1.2", "3", pms_tag::kInteger);
    agent.put("1.3.6.1.2.1.43.11.1.1.6.1.2", long_text);
    agent.put("1.3.6.1.2.1.43.11.1.1.5.1.3", "3", pms_tag::kInteger);  // no description
    Context c;
    ASSERT_EQ(JOVInitDeviceAnyModel(c.handle, "10.0.0.7", 1, 0, JOVUSMSettings{}, 100, 0), kOk);
    std::int32_t count = 0;
    ASSERT_EQ(JOVGetNumberOfSupplyInfo(c.handle, &count), kOk);
    ASSERT_EQ(count, 3);
    // GetRecordText picks the field by its byte offset in the record, so the offset of the
    // description names that text.
    const std::int32_t description = offsetof(JOVSupplyInfo, description);
    // The buffer is filled with '?' beforehand, so any octet the call does not write stays visible
    // in the result.
    const auto whole = [&](std::int32_t index, std::int32_t size) {
        std::string octets(static_cast<std::size_t>(size), '?');
        std::int32_t length = -1;
        EXPECT_EQ(JOVGetRecordText(c.handle, JOV_TABLE_SUPPLY, index, description, octets.data(), size, &length),
                  kOk);
        return std::make_pair(octets, length);
    };
    // Ten octets are copied and the last six keep their '?'. No terminating zero is added, so a
    // caller must go by the length returned.
    EXPECT_EQ(whole(0, 16), std::make_pair(utf16 + "??????", 10));
    EXPECT_EQ(whole(1, 300), std::make_pair(long_text, 300));
    EXPECT_EQ(whole(1, 4), std::make_pair("xxxx"s, 300));  // a larger buffer takes the rest
    // A row with no description reports length 0 and leaves even a one-octet buffer untouched.
    EXPECT_EQ(whole(2, 1), std::make_pair("?"s, 0));
    JOVSupplyInfo record{};
    ASSERT_EQ(JOVGetSupplyInfo(c.handle, 0, &record), kOk);
    EXPECT_STREQ(record.description, "");  // the field ends at the first zero octet
    ASSERT_EQ(JOVGetSupplyInfo(c.handle, 1, &record), kOk);
    // The record keeps the first 255 octets, and GetRecordText still gives all 300.
    EXPECT_EQ(std::string(record.description), long_text.substr(0, 255));

    std::int32_t length = 0;
    char octets[16];
    // A null buffer with size 0 is accepted and only the length is written. A nonzero size without
    // a buffer is refused below.
    EXPECT_EQ(JOVGetRecordText(c.handle, JOV_TABLE_SUPPLY, 0, description, nullptr, 0, &length), kOk);
    EXPECT_EQ(length, 10);  // the length alone
    // Here -11 marks an index outside the records read, including a table never read, which has
    // none. -2 marks a field, table or size that is not allowed, and that includes the job
    // identifier even though it is text.
    const struct {
        const char* what;
        std::int32_t table, index, field, size;
        char* buffer;
        std::int32_t result;
    } refused[] = {
        {"an index past the records", JOV_TABLE_SUPPLY, 3, description, 16, octets, -11},
        {"a negative index", JOV_TABLE_SUPPLY, -1, description, 16, octets, -11},
        {"a field that holds no text", JOV_TABLE_SUPPLY, 0, offsetof(JOVSupplyInfo, level), 16, octets, -2},
        {"an offset inside a text field", JOV_TABLE_SUPPLY, 0, description + 1, 16, octets, -2},
        {"the job identifier", JOV_TABLE_JOB, 0, offsetof(JOVJobInfo, jobId), 16, octets, -2},
        {"an unknown table", 9, 0, description, 16, octets, -2},
        {"a negative size", JOV_TABLE_SUPPLY, 0, description, -1, octets, -2},
        {"a size without a buffer", JOV_TABLE_SUPPLY, 0, description, 16, nullptr, -2},
        {"a table not read yet", JOV_TABLE_ALERT, 0, offsetof(JOVAlertInfo, description), 16, octets, -11},
    };
    // The length variable is shared by every refused case, so only the result code is compared.
    for (const auto& r : refused) {
        EXPECT_EQ(JOVGetRecordText(c.handle, r.table, r.index, r.field, r.buffer, r.size, &length), r.result) << r.what;
    }
}

