// The SNMPv3 session through the scripted network: where its messages go,
// how a session that cannot open is reported, and what a failure line says.
#include <gtest/gtest.h>

#include "fake_network.h"
#include "log_capture.h"
#include "session/session_dispatcher.h"
#include "snmp/pdu.h"
#include "snmp/value_factory.h"
#include "test_objects.h"
#include "tolvcomm/result_codes.h"
#include "transport/network_address.h"
#include "v3_users.h"

using namespace tolv;
using namespace tolv::testing;

namespace {
// Builds a GetRequest for sysName.0 and sends it through a new dispatcher with send_sync,
// returning only the result code; each test compares that code with what the scripted network did.
std::int32_t get_sys_name(IPmsUsm* target) {
    auto pdu = own(pms_create_pdu(nullptr));
    pdu->set_type(pms_pdu_type::kGetRequest);
    pdu->add(pms_create_oid_from_text("1.3.6.1.2.1.1.5.0", nullptr), nullptr);
    auto dispatcher = own(pms_create_session_dispatcher(nullptr));
    return dispatcher->send_sync(pdu.get(), target);
}
}  // namespace

// Traced per case: an address port of 1161 wins over the target port of 2000; an address port of 0
// takes the target's 2000; both 0 fall back to 161.
TEST(V3Session, APortOfZeroFallsBackToTheTargetsPortThen161) {
    const struct {
        std::uint16_t address_port, target_port, sent_to;
    } cases[] = {{1161, 2000, 1161}, {0, 2000, 2000}, {0, 0, 161}};
    for (const auto& c : cases) {
        FakeNetwork network;  // nobody answers
        auto target = own(usm_target(kShaAes, "10.0.0.7", c.address_port, 100));
        target->set_port(c.target_port);
        EXPECT_EQ(get_sys_name(target.get()), kErrTimeout);
        // Asserted first so the loop below cannot pass with no datagram to check; every datagram
        // sent, retries included, must go to the expected port.
        ASSERT_FALSE(network.sent().empty());
        for (const Datagram& sent : network.sent()) EXPECT_EQ(sent.port, c.sent_to);
    }
}

TEST(V3Session, ASessionWithoutASocketIsAnOpenFailure) {
    FakeNetwork network;
    LogCapture log;
    // The scripted network refuses socket creation with code 10055, so the session never opens:
    // the call returns kErrBadArgument, logs the open failure and sends nothing.
    network.fail_socket(10055);
    auto target = own(usm_target(kShaAes, "10.0.0.7", 161, 100));
    EXPECT_EQ(get_sys_name(target.get()), kErrBadArgument);
    EXPECT_TRUE(log.contains("snmp_open(): unknown (no socket: result -201)"));
    EXPECT_TRUE(network.sent().empty());
}

TEST(V3Session, AFailureLineSaysWhatTheLibrarySays) {
    FakeNetwork network;  // silence: the engine probe times out
    LogCapture log;
    auto target = own(usm_target(kShaAes, "10.0.0.7", 161, 100));
    EXPECT_EQ(get_sys_name(target.get()), kErrTimeout);
    // A bare "(): unknown" line fails here; some line must pair the unknown with a bracketed
    // reason that mentions the timeout.
    EXPECT_FALSE(log.contains("(): unknown\n"));
    bool explained = false;
    for (const std::string& line : log.lines()) {
        if (line.find("(): unknown (") != std::string::npos && line.find("Timeout") != std::string::npos) {
            explained = true;
        }
    }
    EXPECT_TRUE(explained);
}
