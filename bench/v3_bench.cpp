// 200 sequential SNMPv3 authPriv GETs (SHA, AES) against the agent, three
// ways, in alternating rounds:
//   GetData    a new GetData object per GET (a new library session and
//              socket each time; the engine and the keys of the pass
//              phrases remembered, so one exchange per GET)
//   same work  Net-SNMP's own library doing what GetData does: a new session
//              per GET with the engine ID known (no probe), the keys made once
//   best use   Net-SNMP at its best: one session, engine found once, 200 GETs
// Every GET must come back with the agent's sysName text on every side.
// Reported: client CPU per GET (user + sys) and the ratios against both,
// medians of per-round ratios.
//
//   v3_bench ADDRESS PORT [ROUNDS]
//   v3_bench ADDRESS PORT --only ours|same|best   one round of one side (for callgrind)
#include <sys/resource.h>

// clang-format off
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
// clang-format on

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tolvcomm/get_data.h"
#include "cpu_time.h"

namespace {
using tolv::bench::cpu_seconds;
using tolv::bench::median;
constexpr int kGets = 200;
constexpr const char* kUser = "shaaes";
constexpr const char* kAuth = "sha-auth-phrase";
constexpr const char* kPriv = "aes-priv-phrase";
constexpr const char* kSysName = "sim-printer";  // what every GET must read
int failures = 0;

double ours(const char* address, std::uint16_t port) {
    const double start = cpu_seconds();
    for (int i = 0; i < kGets; ++i) {
        IPmcGetData* data = pmc_create_get_data(nullptr);
        data->init(address, IPmcNetworkAddress::IPv4, port, 2, kUser, 2, 2, 2, kAuth, kPriv, "public", 3000, 1, 0);
        data->add_oid_string("1.3.6.1.2.1.1.5", true);
        char text[64];
        if (data->get_text(text, sizeof text) != 0 || std::strcmp(text, kSysName) != 0) ++failures;
        data->release();
    }
    return (cpu_seconds() - start) / kGets;
}

// The engine ID the first session learnt; later sessions are given it.
std::vector<u_char> known_engine_id;

// The session settings of the user, with its keys made once.
netsnmp_session user_settings(const std::string& peer) {
    static u_char auth_key[USM_AUTH_KU_LEN];
    static size_t auth_key_length = 0;
    static u_char priv_key[USM_PRIV_KU_LEN];
    static size_t priv_key_length = 0;
    if (auth_key_length == 0) {
        auth_key_length = sizeof auth_key;
        generate_Ku(usmHMACSHA1AuthProtocol, USM_AUTH_PROTO_SHA_LEN, reinterpret_cast<const u_char*>(kAuth),
                    std::strlen(kAuth), auth_key, &auth_key_length);
        priv_key_length = sizeof priv_key;
        generate_Ku(usmHMACSHA1AuthProtocol, USM_AUTH_PROTO_SHA_LEN, reinterpret_cast<const u_char*>(kPriv),
                    std::strlen(kPriv), priv_key, &priv_key_length);
    }
    netsnmp_session settings;
    snmp_sess_init(&settings);
    settings.peername = const_cast<char*>(peer.c_str());
    settings.version = SNMP_VERSION_3;
    settings.securityName = const_cast<char*>(kUser);
    settings.securityNameLen = std::strlen(kUser);
    settings.securityLevel = SNMP_SEC_LEVEL_AUTHPRIV;
    settings.securityAuthProto = usmHMACSHA1AuthProtocol;
    settings.securityAuthProtoLen = USM_AUTH_PROTO_SHA_LEN;
    std::memcpy(settings.securityAuthKey, auth_key, auth_key_length);
    settings.securityAuthKeyLen = auth_key_length;
    settings.securityPrivProto = usmAESPrivProtocol;
    settings.securityPrivProtoLen = USM_PRIV_PROTO_AES_LEN;
    std::memcpy(settings.securityPrivKey, priv_key, priv_key_length);
    settings.securityPrivKeyLen = priv_key_length;
    settings.contextName = const_cast<char*>("public");
    settings.contextNameLen = 6;
    settings.timeout = 3000000;
    if (!known_engine_id.empty()) {
        settings.securityEngineID = known_engine_id.data();
        settings.securityEngineIDLen = known_engine_id.size();
    }
    return settings;
}

bool get(void* session) {
    netsnmp_pdu* request = snmp_pdu_create(SNMP_MSG_GET);
    oid name[] = {1, 3, 6, 1, 2, 1, 1, 5, 0};
    snmp_add_null_var(request, name, 9);
    netsnmp_pdu* answer = nullptr;
    const bool ok = snmp_sess_synch_response(session, request, &answer) == STAT_SUCCESS && answer != nullptr &&
                    answer->variables != nullptr && answer->variables->type == ASN_OCTET_STR &&
                    answer->variables->val_len == std::strlen(kSysName) &&
                    std::memcmp(answer->variables->val.string, kSysName, std::strlen(kSysName)) == 0;
    if (answer != nullptr) snmp_free_pdu(answer);
    return ok;
}

// A new session per GET for the engine already known, as GetData works.
double netsnmp_same_work(const char* address, std::uint16_t port) {
    const std::string peer = std::string(address) + ":" + std::to_string(port);
    if (known_engine_id.empty()) {  // one probe before measuring, as GetData's first GET
        netsnmp_session settings = user_settings(peer);
        void* session = snmp_sess_open(&settings);
        if (session == nullptr || !get(session)) ++failures;
        const netsnmp_session* opened = session ? snmp_sess_session(session) : nullptr;
        if (opened != nullptr) {
            known_engine_id.assign(opened->securityEngineID, opened->securityEngineID + opened->securityEngineIDLen);
        }
        if (session != nullptr) snmp_sess_close(session);
    }
    const double start = cpu_seconds();
    for (int i = 0; i < kGets; ++i) {
        netsnmp_session settings = user_settings(peer);
        void* session = snmp_sess_open(&settings);
        if (session == nullptr || !get(session)) ++failures;
        if (session != nullptr) snmp_sess_close(session);
    }
    return (cpu_seconds() - start) / kGets;
}

// One session for all GETs: Net-SNMP's best use.
double netsnmp_best_use(const char* address, std::uint16_t port) {
    const std::string peer = std::string(address) + ":" + std::to_string(port);
    const double start = cpu_seconds();
    netsnmp_session settings = user_settings(peer);
    void* session = snmp_sess_open(&settings);
    for (int i = 0; i < kGets; ++i) {
        if (session == nullptr || !get(session)) ++failures;
    }
    if (session != nullptr) snmp_sess_close(session);
    return (cpu_seconds() - start) / kGets;
}

// For callgrind (--toggle-collect='*measured_round*'): one round of one side.
__attribute__((noinline)) double measured_round(double (*side)(const char*, std::uint16_t), const char* address,
                                                std::uint16_t port) {
    return side(address, port);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: v3_bench ADDRESS PORT [ROUNDS]\n");
        return 2;
    }
    const char* address = argv[1];
    const auto port = static_cast<std::uint16_t>(std::atoi(argv[2]));
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 3;
    // The library is set up the way the session sets it up (no files read).
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_SAVE, 1);
    ours(address, port);  // both set up the library once before measuring
    init_snmp("");
    if (argc > 4 && std::string(argv[3]) == "--only") {  // one round of one side, after a round of each
        const std::string which = argv[4];
        const auto side = which == "ours" ? ours : which == "same" ? netsnmp_same_work : netsnmp_best_use;
        netsnmp_same_work(address, port);
        netsnmp_best_use(address, port);
        measured_round(side, address, port);
        std::printf("%d\n", kGets);
        return failures == 0 ? 0 : 1;
    }
    std::vector<double> our_times, same_times, best_times, same_ratios, best_ratios;
    for (int round = 0; round < rounds; ++round) {
        our_times.push_back(ours(address, port));
        same_times.push_back(netsnmp_same_work(address, port));
        best_times.push_back(netsnmp_best_use(address, port));
        same_ratios.push_back(our_times.back() / same_times.back());
        best_ratios.push_back(our_times.back() / best_times.back());
    }
    std::printf("GetData: a new object, library session and socket per GET (engine and keys remembered); same\n");
    std::printf("work: Net-SNMP with a new session per GET, engine ID known, keys made once; best use: one\n");
    std::printf("Net-SNMP session for all GETs. Every GET is one exchange on every side.\n");
    std::printf("SNMPv3 authPriv GET (SHA, AES), %d per round, %d rounds (medians):\n", kGets, rounds);
    std::printf("  GetData              %8.1f us client CPU per GET\n", median(our_times) * 1e6);
    std::printf("  Net-SNMP, same work  %8.1f us\n", median(same_times) * 1e6);
    std::printf("  Net-SNMP, best use   %8.1f us\n", median(best_times) * 1e6);
    std::printf("ratios: GetData / same work %.3f, GetData / best use %.3f\n", median(same_ratios),
                median(best_ratios));
    if (failures != 0) {
        std::fprintf(stderr, "%d GETs did not read \"%s\": the figures compare nothing\n", failures, kSysName);
        return 1;
    }
    return 0;
}
