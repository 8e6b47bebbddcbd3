// Both libraries in one process, loaded as `tolv serve` loads them: the
// plug-in binds agents while GetData of the communication library reads
// them. Each library carries its own build of the SNMP layers over the one
// Net-SNMP of the process, whose user and engine tables are global; the two
// builds must share one lock and one list of what Net-SNMP knows, or each
// drops users the other still uses once more engines are talked to than
// idle users are kept (64). The agents are Net-SNMP snmpd instances, one
// engine each, on loopback addresses of their own, stopped by PID.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

// clang-format off
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
// clang-format on

#include "session/netsnmp_shared_state.h"
#include "tolvcomm/get_data.h"
#include "tolvcomm/result_codes.h"
#include "tolvcomm/target.h"
#include "tolvprobe/jov.h"

using namespace tolv;

namespace {
constexpr int kEngines = 72;  // more than the 64 idle users kept
constexpr const char* kNetwork = "127.0.9";
constexpr std::uint16_t kSnmpPort = 161;  // where the plug-in looks
constexpr int kThreads = 8;
constexpr int kRounds = 3;
constexpr const char* kEngineId = "1.3.6.1.6.3.10.2.1.1";
const std::string kEnginesState = std::string(TOLV_BINARY_DIR) + "/engines";

std::string address_of(int engine) { return std::string(kNetwork) + "." + std::to_string(engine + 1); }

bool engines(const std::string& arguments) {
    const std::string line = std::string(TOLV_SOURCE_DIR) + "/sim/snmpd.sh " + arguments;
    return std::system(line.c_str()) == 0;
}

// What the test calls in the two libraries, found by their symbol names.
struct Libraries {
    IPmcGetData* (*create_get_data)(std::int32_t*) = nullptr;
    decltype(&JOVInit) init = nullptr;
    decltype(&JOVUnInit) uninit = nullptr;
    decltype(&JOVInitDeviceAnyModel) bind = nullptr;
    decltype(&JOVRefreshOptions) refresh_options = nullptr;
    decltype(&JOVGetOptionValueString) option_string = nullptr;
};

template <class F>
void find(void* library, const char* name, F* function) {
    *function = library != nullptr ? reinterpret_cast<F>(dlsym(library, name)) : nullptr;
}

// Both libraries, loaded on two threads at once; never unloaded.
const Libraries& libraries() {
    static const Libraries loaded = [] {
        void* probe = nullptr;
        std::thread loading_probe([&probe] { probe = dlopen(TOLVPROBE_PATH, RTLD_NOW | RTLD_LOCAL); });
        void* comm = dlopen(TOLVCOMM_PATH, RTLD_NOW | RTLD_LOCAL);
        loading_probe.join();
        Libraries found;
        find(comm, "_Z19pmc_create_get_dataPi", &found.create_get_data);
        find(probe, "JOVInit", &found.init);
        find(probe, "JOVUnInit", &found.uninit);
        find(probe, "JOVInitDeviceAnyModel", &found.bind);
        find(probe, "JOVRefreshOptions", &found.refresh_options);
        find(probe, "JOVGetOptionValueString", &found.option_string);
        return found;
    }();
    return loaded;
}

// The plug-in binds the agent as SNMPv3 user and reads its name: "" when
// that worked, else what failed.
std::string through_plugin(const Libraries& api, const std::string& address) {
    void* handle = nullptr;
    if (api.init(&handle) != kOk) return "JOVInit failed";
    const JOVUSMSettings settings{.securityName = "tolvuser",
                                  .securityLevel = 2,  // authPriv
                                  .authProtocol = 2,   // SHA
                                  .privProtocol = 2,   // AES
                                  .authPassphrase = "tolv-auth-phrase",
                                  .privPassphrase = "tolv-priv-phrase",
                                  .contextName = ""};
    char name[256] = "";
    std::int32_t code = api.bind(handle, address.c_str(), 1, 2, settings, 3000, 1);
    if (code == kOk) code = api.refresh_options(handle);
    if (code == kOk) code = api.option_string(handle, "SysName", 0, name);
    api.uninit(handle);
    if (code != kOk) return "plug-in: " + std::to_string(code);
    return std::string(name) == "tolv-snmpd" ? "" : "plug-in read the name " + std::string(name);
}

// GetData reads the agent's engine ID as SNMPv3 user: "" when that worked,
// else what failed.
std::string through_get_data(const Libraries& api, const std::string& address, std::string* engine_id) {
    IPmcGetData* data = api.create_get_data(nullptr);
    if (data == nullptr) return "no GetData";
    std::int32_t code = data->init(address.c_str(), IPmcNetworkAddress::IPv4, kSnmpPort, pms_version::kV3, "tolvuser",
                                   pms_usm::kAuthPriv, pms_usm::kAuthSha, pms_usm::kPrivAes, "tolv-auth-phrase",
                                   "tolv-priv-phrase", "", 3000, 1, 0);
    if (code == kOk) code = data->add_oid_string(kEngineId, true);
    IPmsValue* value = nullptr;
    if (code == kOk) code = data->get_value(&value);
    std::uint32_t length = 0;
    const std::uint8_t* bytes = value != nullptr ? value->get_bytes(&length, nullptr) : nullptr;
    if (bytes != nullptr) engine_id->assign(reinterpret_cast<const char*>(bytes), length);
    if (value != nullptr) value->release();
    data->release();
    if (code != kOk) return "GetData: " + std::to_string(code);
    return engine_id->empty() ? "GetData read no engine ID" : "";
}

class TwoLibrariesThreads : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        started_ = engines("start-engines " + kEnginesState + " " + kNetwork + " " + std::to_string(kEngines) + " " +
                           std::to_string(kSnmpPort));
    }
    static void TearDownTestSuite() { engines("stop-engines " + kEnginesState); }
    static bool started_;
};
bool TwoLibrariesThreads::started_ = false;
}  // namespace

// Every engine is read through both libraries in every round, on 8
// threads: the users the rounds before left with Net-SNMP must still be
// the ones each library believes it has.
TEST_F(TwoLibrariesThreads, SnmpV3ThroughPlugInAndGetDataBeyondTheKeptUsers) {
    ASSERT_TRUE(started_) << "snmpd agents did not start";
    const Libraries& api = libraries();
    ASSERT_NE(api.create_get_data, nullptr) << "libtolvcomm";
    ASSERT_NE(api.option_string, nullptr) << "libtolvprobe";

    std::vector<std::vector<std::string>> failures(kThreads);
    std::vector<std::set<std::string>> engine_ids(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&api, &failures, &engine_ids, t] {
            for (int round = 0; round < kRounds; ++round) {
                for (int engine = t; engine < kEngines; engine += kThreads) {
                    const std::string address = address_of(engine);
                    std::string engine_id;
                    // Which library goes first changes from round to round.
                    const std::string first =
                        round % 2 == 0 ? through_plugin(api, address) : through_get_data(api, address, &engine_id);
                    const std::string second =
                        round % 2 == 0 ? through_get_data(api, address, &engine_id) : through_plugin(api, address);
                    for (const std::string& failure : {first, second}) {
                        if (!failure.empty())
                            failures[t].push_back("round " + std::to_string(round + 1) + ", " + address + ": " +
                                                  failure);
                    }
                    if (!engine_id.empty()) engine_ids[t].insert(engine_id);
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();

    std::set<std::string> distinct;
    for (int t = 0; t < kThreads; ++t) {
        for (const std::string& failure : failures[t]) ADD_FAILURE() << failure;
        distinct.insert(engine_ids[t].begin(), engine_ids[t].end());
    }
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kEngines)) << "engines, each with its own ID";
}

// A copy of the SNMP layers that finds the process's Net-SNMP state made
// by a build of another layout leaves it alone and refuses SNMPv3 (-10)
// rather than use it. Each case runs in a fresh process, in which the
// state is planted before libtolvcomm is loaded.
TEST(TwoLibraries, AStateOfAnotherLayoutIsLeftAloneAndSnmpV3Refused) {
    using netsnmp::SharedState;
    struct OtherState {
        std::uint64_t magic;
        std::uint32_t layout;
        std::uint32_t size;
        unsigned char rest[sizeof(SharedState)];
    };
    const OtherState cases[] = {
        {SharedState::kMagic, SharedState::kLayout + 1, sizeof(SharedState), {}},  // a later layout
        {SharedState::kMagic, SharedState::kLayout, sizeof(SharedState) + 8, {}},  // another standard library
        {~SharedState::kMagic, SharedState::kLayout, sizeof(SharedState), {}},     // not this code's at all
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const OtherState& planted : cases) {
        EXPECT_EXIT(
            {
                OtherState other = planted;
                netsnmp_ds_set_void(netsnmp::kSharedStateStore, netsnmp::kSharedStateSlot, &other);
                void* comm = dlopen(TOLVCOMM_PATH, RTLD_NOW | RTLD_LOCAL);
                IPmcGetData* (*create)(std::int32_t*) = nullptr;
                find(comm, "_Z19pmc_create_get_dataPi", &create);
                IPmcGetData* data = create != nullptr ? create(nullptr) : nullptr;
                std::int32_t code =
                    data == nullptr ? kErrUnavailable - 1
                                    : data->init("127.0.9.250", IPmcNetworkAddress::IPv4, kSnmpPort, pms_version::kV3,
                                                 "tolvuser", pms_usm::kAuthPriv, pms_usm::kAuthSha, pms_usm::kPrivAes,
                                                 "tolv-auth-phrase", "tolv-priv-phrase", "", 300, 0, 0);
                if (code == kOk) code = data->add_oid_string(kEngineId, true);
                IPmsValue* value = nullptr;
                if (code == kOk) code = data->get_value(&value);
                const bool untouched =
                    std::memcmp(&other, &planted, sizeof other) == 0 &&
                    netsnmp_ds_get_void(netsnmp::kSharedStateStore, netsnmp::kSharedStateSlot) == &other;
                std::fprintf(stderr, "result %d, state %s\n", code, untouched ? "untouched" : "changed");
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(0), "result -10, state untouched");
    }
}
