// SNMPv3 engines are remembered per peer: after the first GET to an engine
// every GET is one exchange, and an agent that restarted (boots counted
// up) or was replaced by another engine at the same address is still
// answered within the same call. Each case runs its own Net-SNMP snmpd,
// restarted by sim/snmpd.sh, on a port of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "log_capture.h"
#include "test_objects.h"
#include "tolvcomm/get_data.h"
#include "tolvcomm/result_codes.h"

using namespace tolv;
using namespace tolv::testing;

namespace {
constexpr const char* kSysName = "1.3.6.1.2.1.1.5";
constexpr const char* kInPackets = "1.3.6.1.2.1.11.1";  // snmpInPkts: every message the agent received
constexpr const char* kEngineId = "1.3.6.1.6.3.10.2.1.1";
constexpr const char* kEngineBoots = "1.3.6.1.6.3.10.2.1.2";

// One snmpd of the test's own, stopped (by PID) with the test.
class OwnSnmpd {
public:
    explicit OwnSnmpd(std::uint16_t port)
        : port_(port), state_(std::string(TOLV_BINARY_DIR) + "/own-snmpd-" + std::to_string(port)) {
        start();
    }
    ~OwnSnmpd() { script("stop"); }
    OwnSnmpd(const OwnSnmpd&) = delete;
    OwnSnmpd& operator=(const OwnSnmpd&) = delete;

    std::uint16_t port() const { return port_; }
    // Stopped and started again with what it keeps of itself: same engine
    // ID, boots one more.
    void restart() { EXPECT_TRUE(script("restart")) << "snmpd restart"; }
    // Stopped, its folder removed, and started anew: another engine ID.
    void replace() {
        script("stop");
        start();
    }

private:
    void start() { ASSERT_TRUE(script("start", " 127.0.0.1 " + std::to_string(port_))) << "snmpd start"; }
    bool script(const char* command, const std::string& arguments = "") const {
        const std::string line =
            std::string(TOLV_SOURCE_DIR) + "/sim/snmpd.sh " + command + " " + state_ + arguments + " >/dev/null";
        return std::system(line.c_str()) == 0;
    }
    std::uint16_t port_;
    std::string state_;
};

// One GET of an object's instance 0 as the agent's user, with a new
// GetData object each time (so nothing but the process remembers the
// engine); the value's text, or the result code when the GET fails.
Owned<IPmsValue> get(std::uint16_t port, const char* object, std::int32_t* result) {
    auto data = own(pmc_create_get_data(nullptr));
    EXPECT_EQ(data->init("127.0.0.1", IPmcNetworkAddress::IPv4, port, pms_version::kV3, "tolvuser", pms_usm::kAuthPriv,
                         pms_usm::kAuthSha, pms_usm::kPrivAes, "tolv-auth-phrase", "tolv-priv-phrase", "", 2000, 1, 0),
              kOk);
    data->add_oid_string(object, true);
    IPmsValue* value = nullptr;
    *result = data->get_value(&value);
    return own(value);
}

std::uint32_t get_number(std::uint16_t port, const char* object) {
    std::int32_t result = kOk;
    auto value = get(port, object, &result);
    EXPECT_EQ(result, kOk) << object;
    if (!value) return 0;
    if (value->get_type() != pms_tag::kInteger) return value->get_uint32(nullptr);  // a counter
    return static_cast<std::uint32_t>(value->get_int32(nullptr));
}

std::string get_bytes(std::uint16_t port, const char* object) {
    std::int32_t result = kOk;
    auto value = get(port, object, &result);
    EXPECT_EQ(result, kOk) << object;
    std::uint32_t length = 0;
    const std::uint8_t* bytes = value ? value->get_bytes(&length, nullptr) : nullptr;
    return bytes != nullptr ? std::string(reinterpret_cast<const char*>(bytes), length) : std::string();
}

// How many messages the agent receives for `gets` GETs of sysName: read
// from its packet counter before and after (the reading after counts too).
std::uint32_t messages_for_gets(std::uint16_t port, int gets) {
    const std::uint32_t before = get_number(port, kInPackets);
    for (int i = 0; i < gets; ++i) EXPECT_EQ(get_bytes(port, kSysName), "tolv-snmpd");
    return get_number(port, kInPackets) - before - 1;
}
}  // namespace

TEST(SnmpV3EngineMemory, OneMessagePerGetAfterTheFirstToAnEngine) {
    OwnSnmpd agent(TOLV_SNMPD_PORT + 1);
    EXPECT_EQ(messages_for_gets(agent.port(), 5), 5u);  // no engine-ID probe in front of any of them
}

TEST(SnmpV3EngineMemory, AnAgentThatRestartedIsAnsweredWithinTheCall) {
    OwnSnmpd agent(TOLV_SNMPD_PORT + 2);
    const std::string engine = get_bytes(agent.port(), kEngineId);
    const std::uint32_t boots = get_number(agent.port(), kEngineBoots);
    agent.restart();
    // The first GET after the restart goes out with the old boots and time,
    // is refused as not in the time window, and is sent again with the
    // engine's new ones, all in the one call.
    std::int32_t result = kErrUnavailable;
    auto name = get(agent.port(), kSysName, &result);
    EXPECT_EQ(result, kOk);
    EXPECT_EQ(get_number(agent.port(), kEngineBoots), boots + 1);
    EXPECT_EQ(get_bytes(agent.port(), kEngineId), engine);
    EXPECT_EQ(messages_for_gets(agent.port(), 3), 3u);
}

TEST(SnmpV3EngineMemory, AnAgentReplacedByAnotherEngineIsAnsweredWithinTheCall) {
    OwnSnmpd agent(TOLV_SNMPD_PORT + 3);
    const std::string engine = get_bytes(agent.port(), kEngineId);
    agent.replace();
    // The remembered engine ID is unknown to the new agent: its Report makes
    // the call learn the new ID and send the GET again.
    LogCapture log;
    std::int32_t result = kErrUnavailable;
    auto name = get(agent.port(), kSysName, &result);
    EXPECT_EQ(result, kOk);
    EXPECT_TRUE(log.contains("changed; asking it for its ID again"));
    EXPECT_NE(get_bytes(agent.port(), kEngineId), engine);
    // And the new engine is remembered in turn.
    EXPECT_EQ(messages_for_gets(agent.port(), 3), 3u);
}
