/*
 * Drives the process-wide log manager through its sessions, the All group, outputs and factories,
 * using a host-side MemoryOutput that records each line it is given. Sessions are fetched by name
 * and start silent. The All group pushes its level mask, header fields and outputs to each member,
 * whether it joined before or after. Failed lookups mostly return named placeholder objects rather
 * than nullptr, and the result code tells the caller which it got. The fixture resets the manager
 * before and after each test, because the manager is shared by the whole process.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log/log_manager.h"
#include "log/module_logger.h"
#include "tolvcomm/result_codes.h"

using namespace tolv;

namespace {
// An output of the host's own, recording the lines it receives.
class MemoryOutput final : public ILogOutput {
public:
    explicit MemoryOutput(std::string name) : name_(std::move(name)) {}
    // Refuses every identifier and clears the out pointer when one is given, so a caller does not
    // read a stale value.
    std::int32_t query_interface(const char*, void** out) override {
        if (out) *out = nullptr;
        return kErrUnknownInterface;
    }
    std::int32_t find_interface(const char* id, void** out) override { return query_interface(id, out); }
    std::int32_t reserved(void*, void*) override { return kErrNotSupported; }
    // Does nothing: these objects live in the fixture or on the stack and must not be freed by
    // whoever releases them.
    void release() override {}
    const char* get_kind() const override { return "memory"; }
    const char* get_name() const override { return name_.c_str(); }
    // Keeps the finished line as given, so tests can search it for the level name and formatted
    // message.
    std::int32_t write(const char* line) override {
        lines.emplace_back(line);
        return kOk;
    }
    std::vector<std::string> lines;

private:
    std::string name_;
};

class LogManagerTest : public ::testing::Test {
protected:
    // Without these resets, sessions, groups and masks from one test would carry into the next.
    void SetUp() override { manager->reset(); }
    void TearDown() override { manager->reset(); }

    ILogSession* session(const char* name) {
        // Starts at 1 rather than kOk, so the check proves get_session wrote a result.
        std::int32_t result = 1;
        ILogSession* s = manager->get_session(name, &result);
        EXPECT_EQ(result, kOk);
        return s;
    }
    ILogSession* all() { return session("All"); }

    ILogManager* manager = tolvcomm_log_manager();
    MemoryOutput memory{"memory"};
};
}  // namespace

TEST_F(LogManagerTest, NewSessionWritesNothingUntilConfigured) {
    ILogSession* s = session("module");
    EXPECT_EQ(s->get_level_mask(), 0u);
    // Dropped lines still report kOk: filtering is not an error.
    EXPECT_EQ(s->log(log_level::kError, "dropped"), kOk);
    s->add_output(&memory);
    // An output alone is not enough while the level mask is still 0.
    EXPECT_EQ(s->log(log_level::kError, "still dropped"), kOk);
    s->set_level_mask(log_level::kError);
    s->log(log_level::kError, "kept %d", 1);
    s->log(log_level::kDebug, "not in the mask");
    ASSERT_EQ(memory.lines.size(), 1u);
    // The line carries the level name, a comma and the formatted text after whatever header the
    // session adds.
    EXPECT_NE(memory.lines[0].find("Error, kept 1"), std::string::npos);
}

TEST_F(LogManagerTest, GroupAllReachesExistingAndLaterSessions) {
    ILogSession* before = session("before");
    all()->set_level_mask(log_level::kAll);
    all()->add_output(&memory);
    all()->set_header_fields(0);
    ILogSession* after = session("after");
    // kAll reads back as 31 both on the session that existed before and on the one created
    // afterwards.
    EXPECT_EQ(before->get_level_mask(), 31u);
    EXPECT_EQ(after->get_level_mask(), 31u);
    EXPECT_EQ(after->get_header_fields(), 0u);
    before->log(log_level::kInfo, "one");
    after->log(log_level::kInfo, "two");
    EXPECT_EQ(memory.lines.size(), 2u);
    // All is a group rather than a writing session, so logging to it or asking its reserved slot
    // gives kErrSessionNotFound.
    EXPECT_EQ(all()->log(log_level::kInfo, "x"), kErrSessionNotFound);
    EXPECT_EQ(all()->reserved_slot(), kErrSessionNotFound);
    EXPECT_STREQ(all()->get_name(), "All");
}

TEST_F(LogManagerTest, CombinedLevelIsWrittenWithoutName) {
    ILogSession* s = session("levels");
    s->add_output(&memory);
    s->set_header_fields(0);
    s->set_level_mask(log_level::kWarn);
    // Level 3 is not one named level, yet it passes a kWarn mask; its line shows no level name
    // before the comma, so the text ends in ", both".
    s->log(3, "both");
    ASSERT_EQ(memory.lines.size(), 1u);
    EXPECT_EQ(memory.lines[0].substr(memory.lines[0].size() - 6), ", both");
}

TEST_F(LogManagerTest, SessionSettings) {
    ILogSession* s = session("settings");
    // Base 12 is refused and leaves the default 10 in place.
    EXPECT_EQ(s->set_number_base(12), kErrBadArgument);
    EXPECT_EQ(s->get_number_base(), 10);
    EXPECT_EQ(s->set_number_base(16), kOk);
    EXPECT_EQ(s->get_number_base(), 16);
    EXPECT_EQ(s->add_output(nullptr), kErrBadArgument);
    MemoryOutput same_name{"memory"};
    s->add_output(&memory);
    s->add_output(&same_name);  // an output of that name is there already
    s->set_level_mask(log_level::kInfo);
    s->set_indent(2);
    EXPECT_EQ(s->get_indent(), 2u);
    s->log(log_level::kInfo, "indented");
    // Outputs are matched by name, so same_name was not added and receives nothing.
    EXPECT_EQ(same_name.lines.size(), 0u);
    ASSERT_EQ(memory.lines.size(), 1u);
    // Compared with "Info , hello" in the Outputs test, indent 2 puts eight more spaces before the
    // message, four per step.
    EXPECT_NE(memory.lines[0].find("Info ,         indented"), std::string::npos) << memory.lines[0];
    EXPECT_EQ(s->reserved_slot(), kErrSessionNotFound);
    EXPECT_EQ(s->reserved(nullptr, nullptr), kErrNotSupported);
}

TEST_F(LogManagerTest, SessionsAreFoundByExactName) {
    std::int32_t result = 0;
    // A null name still returns an object, a placeholder named null_session with default settings,
    // while the result says kErrBadArgument.
    ILogSession* null_session = manager->get_session(nullptr, &result);
    EXPECT_EQ(result, kErrBadArgument);
    EXPECT_STREQ(null_session->get_name(), "null_session");
    EXPECT_EQ(null_session->get_number_base(), 10);
    // Names are case-sensitive: the same spelling returns the same pointer, and another case gives
    // a different session.
    EXPECT_EQ(session("Snmp"), session("Snmp"));
    EXPECT_NE(session("Snmp"), session("snmp"));
    // A session created with an output receives it.
    ILogSession* with_output = manager->get_session("with-output", &memory, &result);
    // get_session with an output adds it to the new session, so only the mask is needed before the
    // line arrives.
    with_output->set_level_mask(log_level::kInfo);
    with_output->log(log_level::kInfo, "x");
    EXPECT_EQ(memory.lines.size(), 1u);
}

TEST_F(LogManagerTest, FindGroup) {
    session("ordinary");
    // Only a group's name finds something; an existing session's name gives kErrPlatform and an
    // unknown name kErrSessionNotFound, both with nullptr.
    const struct {
        const char* name;
        std::int32_t code;
        bool found;
    } cases[] = {{"All", kOk, true}, {"ordinary", kErrPlatform, false}, {"missing", kErrSessionNotFound, false}};
    for (const auto& c : cases) {
        std::int32_t result = 1;
        EXPECT_EQ(manager->find_group(c.name, &result) != nullptr, c.found) << c.name;
        EXPECT_EQ(result, c.code);
        // lookup_group must agree with find_group on whether the group exists.
        EXPECT_EQ(manager->lookup_group(c.name, &result) != nullptr, c.found);
    }
    std::int32_t result = 0;
    // A null group name yields a placeholder; its add_member accepts nullptr, where the real All
    // group refuses it in GroupMembership.
    ILogGroup* null_group = manager->find_group(nullptr, &result);
    EXPECT_EQ(result, kErrBadArgument);
    ASSERT_NE(null_group, nullptr);
    EXPECT_EQ(null_group->add_member(nullptr), kOk);
    EXPECT_EQ(null_group->remove_member(nullptr), nullptr);
}

TEST_F(LogManagerTest, GroupMembership) {
    ILogGroup* group = manager->find_group("All", nullptr);
    ILogSession* s = session("member");
    // Each new session joins All, so the first removal returns the session and the second finds
    // nothing.
    EXPECT_EQ(group->remove_member(s), s);
    EXPECT_EQ(group->remove_member(s), nullptr);
    all()->set_level_mask(log_level::kWarn);
    EXPECT_EQ(s->get_level_mask(), 0u);  // no longer a member
    all()->add_output(&memory);
    // Rejoining applies the group's current mask and outputs at once, as the checks below show.
    EXPECT_EQ(group->add_member(s), kOk);
    EXPECT_EQ(group->add_member(s), kOk);  // already a member
    EXPECT_EQ(group->add_member(nullptr), kErrBadArgument);
    EXPECT_EQ(s->get_level_mask(), log_level::kWarn);
    s->log(log_level::kWarn, "via group output");
    EXPECT_EQ(memory.lines.size(), 1u);
}

TEST_F(LogManagerTest, Outputs) {
    // get_output creates and keeps an output of the given kind and name; a later call with the
    // same name returns the kept one.
    ILogOutput* console = manager->get_output("stdout", "console");
    ASSERT_NE(console, nullptr);
    EXPECT_STREQ(console->get_kind(), "stdout");
    EXPECT_EQ(manager->get_output(nullptr, "console"), console);  // null kind is stdout
    // The name is already taken by a stdout output, so a file output cannot have it; the answer is
    // a placeholder, not nullptr.
    ILogOutput* taken = manager->get_output("file", "console");
    EXPECT_STREQ(taken->get_kind(), "null_file");
    EXPECT_STREQ(taken->get_name(), "null_file");
    EXPECT_STREQ(manager->get_output("stdout", nullptr)->get_kind(), "null_standard");
    // Only an unknown kind gives nullptr.
    EXPECT_EQ(manager->get_output("telegraph", "x"), nullptr);
    ILogOutput* file = manager->get_output("file", "logfile");
    EXPECT_STREQ(file->get_kind(), "file");

    std::int32_t result = 1;
    EXPECT_EQ(manager->find_output("console", &result), console);
    EXPECT_EQ(result, kOk);
    // A missed lookup returns the null_standard placeholder, so only the result code tells it from
    // a hit.
    EXPECT_STREQ(manager->find_output("missing", &result)->get_kind(), "null_standard");
    EXPECT_STREQ(manager->find_output(nullptr, &result)->get_kind(), "null_standard");
    EXPECT_EQ(result, kErrBadArgument);

    // Kept outputs belong to the manager: a holder's release changes nothing.
    console->release();
    EXPECT_EQ(manager->find_output("console", nullptr), console);

    ::testing::internal::CaptureStdout();
    // The console writes to standard output, captured just above, and ends its line with a
    // newline.
    ILogSession* s = session("to-console");
    s->add_output(console);
    s->set_header_fields(0);
    s->set_level_mask(log_level::kInfo);
    s->log(log_level::kInfo, "hello");
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("Info , hello\n"), std::string::npos);
}

TEST_F(LogManagerTest, QueryInterfaceIdentifiers) {
    ILogSession* s = session("ids");
    ILogOutput* file = manager->get_output("file", "ids-file");
    ILogOutput* console = manager->get_output("stdout", "ids-console");
    ILogSession* null_session = manager->get_session(nullptr, nullptr);
    // The null session answers kGroup but not kSessionImpl, and All answers both group identifiers
    // as well as kSessionImpl.
    const struct {
        ILogObject* object;
        const char* id;
        bool answers;
    } cases[] = {
        {s, log_iid::kBase, true},          {s, log_iid::kSession, true},       {s, log_iid::kSessionImpl, true},
        {s, log_iid::kGroup, false},        {s, log_iid::kOutput, false},       {all(), log_iid::kGroup, true},
        {all(), log_iid::kGroupAll, true},  {all(), log_iid::kSessionImpl, true}, {null_session, log_iid::kGroup, true},
        {null_session, log_iid::kSessionImpl, false}, {file, log_iid::kFileOutput, true},
        {file, log_iid::kOutput, true},     {console, log_iid::kFileOutput, false}, {console, log_iid::kBase, true},
        {s, "not-an-id", false},
    };
    for (const auto& c : cases) {
        // Starts non-null so a failing query must be seen clearing it.
        void* part = reinterpret_cast<void*>(1);
        const std::int32_t result = c.object->query_interface(c.id, &part);
        EXPECT_EQ(result == kOk, c.answers) << c.id;
        EXPECT_EQ(part != nullptr, c.answers) << c.id;
        if (!c.answers) {
            EXPECT_EQ(result, kErrUnknownInterface);
        }
        // find_interface must give the same answer as query_interface for every case.
        EXPECT_EQ(c.object->find_interface(c.id, &part) == kOk, c.answers);
    }
}

TEST_F(LogManagerTest, ResetForgetsSessionsAndModulesFollow) {
    ILogSession* old_snmp = session("snmp");
    old_snmp->set_level_mask(log_level::kAll);
    all()->set_level_mask(log_level::kAll);
    // reset drops every session's settings, those of All included.
    manager->reset();
    EXPECT_EQ(all()->get_level_mask(), 0u);
    ILogSession* fresh = session("snmp");
    EXPECT_EQ(fresh->get_level_mask(), 0u);
    // A module logger takes the new session after a reset.
    fresh->add_output(&memory);
    fresh->set_level_mask(log_level::kInfo);
    // The module logger finds the session now named snmp, so its line reaches the output added to
    // fresh.
    log::snmp_logger().log(log_level::kInfo, "module line %d", 7);
    ASSERT_EQ(memory.lines.size(), 1u);
    EXPECT_NE(memory.lines[0].find("module line 7"), std::string::npos);
}

TEST_F(LogManagerTest, CustomFactory) {
    class MemoryFactory final : public ILogOutputFactory {
    public:
        explicit MemoryFactory(MemoryOutput* output) : output_(output) {}
        ILogOutput* create(const char*, const ILogProperties*) override { return output_; }
        const char* get_kind() const override { return "memory"; }
        void release() override { delete this; }

    private:
        MemoryOutput* output_;
    };
    // A null factory is refused before the manager takes anything over.
    EXPECT_EQ(manager->register_factory(nullptr), kErrBadArgument);
    // The manager owns the factory from here on and releases it when it ends.
    EXPECT_EQ(manager->register_factory(new MemoryFactory(&memory)), kOk);
    // get_output asks the factory registered for the kind; this one hands back the fixture's own
    // output.
    EXPECT_EQ(manager->get_output("memory", "memory"), &memory);
}

TEST_F(LogManagerTest, RepeatedResetsKeepOneRetiredSessionPerName) {
    ILogSession* first = session("snmp");
    first->set_level_mask(log_level::kAll);
    // A hundred rounds check that each reset hands back the same object for the name rather than
    // adding a new one per round.
    for (int i = 0; i < 100; ++i) {
        manager->reset();
        // The session a module may still hold comes back, with the defaults.
        ILogSession* again = session("snmp");
        EXPECT_EQ(again, first);
        // Its mask goes back to the default 0 in each round, though it was set to kAll in the
        // round before.
        EXPECT_EQ(again->get_level_mask(), 0u);
        again->set_level_mask(log_level::kAll);
    }
}
