// What the process remembers of SNMPv3 engines: a peer's engine ID here,
// the engine's boots and time in Net-SNMP's table, kept exactly as long as
// some peer is remembered with that engine.
#include <gtest/gtest.h>

// clang-format off
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
// clang-format on

#include <string>

#include "session/netsnmp_library.h"

using tolv::netsnmp::LibraryUse;

namespace {
u_char* bytes(const std::string& engine_id) { return reinterpret_cast<u_char*>(const_cast<char*>(engine_id.data())); }

// What a probe's answer leaves in the library: the engine's boots and time.
void probed(const std::string& engine_id) {
    ASSERT_EQ(set_enginetime(bytes(engine_id), engine_id.size(), 7, 1000, TRUE), SNMPERR_SUCCESS);
}

bool time_known(const std::string& engine_id) {
    u_int boots = 0;
    u_int time = 0;
    return get_enginetime(bytes(engine_id), engine_id.size(), &boots, &time, TRUE) == SNMPERR_SUCCESS && boots == 7;
}

std::string peer(int n) { return "[192.0.2.1]:" + std::to_string(1000 + n); }
}  // namespace

TEST(EngineMemory, RememberingAnEngineAgainKeepsItsTime) {
    LibraryUse library;
    const std::string engine = "engine-again";
    probed(engine);
    library.remember_engine("[192.0.2.7]:161", engine);
    probed(engine);  // a second probe of the same peer, as two threads may make
    library.remember_engine("[192.0.2.7]:161", engine);
    EXPECT_EQ(library.remembered_engine("[192.0.2.7]:161"), engine);
    EXPECT_TRUE(time_known(engine));
}

TEST(EngineMemory, TheTimeGoesWithTheLastPeerOfItsEngine) {
    LibraryUse library;
    const std::string engine = "engine-two-peers";
    probed(engine);
    library.remember_engine("[192.0.2.8]:161", engine);
    library.remember_engine("[2001:db8::8]:161", engine);  // the same agent over IPv6
    library.forget_engine("[192.0.2.8]:161");
    EXPECT_TRUE(time_known(engine));
    library.forget_engine("[2001:db8::8]:161");
    EXPECT_FALSE(time_known(engine));
    EXPECT_EQ(library.remembered_engine("[2001:db8::8]:161"), "");
}

TEST(EngineMemory, APeerThatMovesToAnotherEngineDropsTheOldOnesTime) {
    LibraryUse library;
    const std::string old_engine = "engine-replaced";
    const std::string new_engine = "engine-replacing";
    probed(old_engine);
    library.remember_engine("[192.0.2.9]:161", old_engine);
    probed(new_engine);
    library.remember_engine("[192.0.2.9]:161", new_engine);
    EXPECT_EQ(library.remembered_engine("[192.0.2.9]:161"), new_engine);
    EXPECT_FALSE(time_known(old_engine));
    EXPECT_TRUE(time_known(new_engine));
}

TEST(EngineMemory, BeyondTheLimitTheOldestPeerGoesButNotATimeStillInUse) {
    LibraryUse library;
    const std::string shared = "engine-shared";
    probed(shared);
    library.remember_engine(peer(0), shared);  // the oldest
    for (std::size_t n = 1; n < LibraryUse::kRememberedPeers; ++n) {
        library.remember_engine(peer(static_cast<int>(n)), "engine-" + std::to_string(n));
    }
    // One more peer of the shared engine: the oldest peer makes room, and
    // the time the new peer's probe gave the engine stays.
    library.remember_engine("[192.0.2.2]:161", shared);
    EXPECT_EQ(library.remembered_engine(peer(0)), "");
    EXPECT_EQ(library.remembered_engine(peer(1)), "engine-1");
    EXPECT_EQ(library.remembered_engine("[192.0.2.2]:161"), shared);
    EXPECT_TRUE(time_known(shared));
}
