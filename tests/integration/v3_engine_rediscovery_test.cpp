// An SNMPv3 engine that was replaced by another at the same address, where
// the new one drops requests built for the old engine ID without a word
// (snmpsimd does): the request that times out makes the peer's engine
// forgotten, so the next request probes for the new engine and is answered.
// The agent is an snmpsimd of the test's own, started again under another
// engine ID on a port of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "test_objects.h"
#include "tolvcomm/get_data.h"
#include "tolvcomm/result_codes.h"
#include "v3_users.h"

using namespace tolv;
using namespace tolv::testing;

namespace {
constexpr std::uint16_t kPort = TOLV_SNMPD_PORT + 10;
constexpr const char* kSysName = "1.3.6.1.2.1.1.5";

// snmpsimd under an engine ID of the test's choosing, stopped by PID (by
// sim/agent.sh) with the test.
class OwnSnmpsim {
public:
    OwnSnmpsim() : state_(std::string(TOLV_BINARY_DIR) + "/own-snmpsim-" + std::to_string(kPort)) {}
    ~OwnSnmpsim() { script("stop " + state_); }
    OwnSnmpsim(const OwnSnmpsim&) = delete;
    OwnSnmpsim& operator=(const OwnSnmpsim&) = delete;

    bool start(const std::string& engine_id) {
        script("stop " + state_);
        const std::string user = std::string(" --v3-user=") + kShaAes.name + " --v3-auth-key=" + kShaAes.auth_phrase +
                                 " --v3-auth-proto=SHA --v3-priv-key=" + kShaAes.priv_phrase + " --v3-priv-proto=AES";
        return script("start " + state_ + " 127.0.0.1 " + std::to_string(kPort) + " " + TOLV_SOURCE_DIR + "/sim/data" +
                          user,
                      engine_id);
    }

private:
    static bool script(const std::string& arguments, const std::string& engine_id = "") {
        const std::string line = "TOLV_AGENT_ENGINE_ID=" + engine_id + " " + TOLV_SOURCE_DIR + "/sim/agent.sh " +
                                 arguments + " >/dev/null";
        return std::system(line.c_str()) == 0;
    }
    std::string state_;
};

// One GET with a new GetData object (only the process remembers the
// engine), a short time-out and no retry; the value's bytes, the result in
// `*result`.
std::string get_bytes(const char* object, std::int32_t* result) {
    auto data = own(pmc_create_get_data(nullptr));
    EXPECT_EQ(data->init("127.0.0.1", IPmcNetworkAddress::IPv4, kPort, pms_version::kV3, kShaAes.name, kShaAes.level,
                         kShaAes.auth, kShaAes.priv, kShaAes.auth_phrase, kShaAes.priv_phrase, "public", 1000, 0, 0),
              kOk);
    data->add_oid_string(object, true);
    IPmsValue* value = nullptr;
    *result = data->get_value(&value);
    auto owned = own(value);
    std::uint32_t length = 0;
    const std::uint8_t* bytes = owned ? owned->get_bytes(&length, nullptr) : nullptr;
    return bytes != nullptr ? std::string(reinterpret_cast<const char*>(bytes), length) : std::string();
}
}  // namespace

TEST(SnmpV3EngineRediscovery, AnEngineThatDropsTheOldEngineIdIsProbedAgainAfterATimeOut) {
    OwnSnmpsim agent;
    ASSERT_TRUE(agent.start("8000000001020304aa"));
    std::int32_t result = kErrUnavailable;
    EXPECT_EQ(get_bytes(kSysName, &result), "sim-printer");
    ASSERT_EQ(result, kOk);

    ASSERT_TRUE(agent.start("8000000001020304bb"));
    // Built for the remembered engine, the request is dropped.
    get_bytes(kSysName, &result);
    EXPECT_EQ(result, kErrTimeout);
    // The next one probes first, and is answered by the new engine.
    EXPECT_EQ(get_bytes(kSysName, &result), "sim-printer");
    EXPECT_EQ(result, kOk);
}
