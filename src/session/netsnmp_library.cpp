#include "session/netsnmp_library.h"

// clang-format off
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
// clang-format on

#include <algorithm>
#include <iterator>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "log/module_logger.h"
#include "session/netsnmp_shared_state.h"
#include "tolvcomm/result_codes.h"

namespace tolv::netsnmp {
namespace {
// The lock a copy whose shared state is unavailable holds: it keeps
// LibraryUse usable, but such a copy makes no library call.
std::mutex unavailable_lock;

// How many idle users are kept at most.
constexpr std::size_t kKeptIdleUsers = 64;

// The process's lists; only under a LibraryUse whose status() is 0.
SharedState& state() { return *shared_state(); }
std::vector<KnownUser>& known_users() { return state().known_users; }
std::vector<RememberedEngine>& remembered_engines() { return state().remembered_engines; }

void initialise() {
    // Nothing from files: no snmp.conf, no persistent state read or written.
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_LOAD, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_SAVE, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_PERSIST_STATE, 1);
    static_assert(kMaxKeyLength == USM_AUTH_KU_LEN && kMaxKeyLength == USM_PRIV_KU_LEN);
    // No MIB files either: OIDs are numeric here.
    netsnmp_ds_set_string(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_MIBDIRS, "/nonexistent");
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_MIB_ERRORS, 0);
    netsnmp_ds_set_int(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_MIB_WARNINGS, 0);
    // The library's own messages would go to standard error; what fails is
    // logged through this library's log instead.
    snmp_disable_log();
    netsnmp_register_loghandler(NETSNMP_LOGHANDLER_CALLBACK, LOG_DEBUG);  // to a callback nobody registers
    init_snmp("");
    state().initialised = true;
}

void append(std::string* text, const void* bytes, std::size_t length) {
    if (length != 0) text->append(static_cast<const char*>(bytes), length);
    text->push_back('\0');  // keeps neighbouring fields apart
}

std::string security_of(const netsnmp_session* session) {
    std::string security(1, static_cast<char>(session->securityLevel));
    append(&security, session->securityAuthProto, session->securityAuthProtoLen * sizeof(oid));
    append(&security, session->securityAuthKey, session->securityAuthKeyLen);
    append(&security, session->securityPrivProto, session->securityPrivProtoLen * sizeof(oid));
    append(&security, session->securityPrivKey, session->securityPrivKeyLen);
    return security;
}

u_char* bytes_of(const std::string& text) { return reinterpret_cast<u_char*>(const_cast<char*>(text.data())); }

bool same_user(const KnownUser& user, const netsnmp_session* session) {
    return user.engine_id.size() == session->securityEngineIDLen &&
           std::memcmp(user.engine_id.data(), session->securityEngineID, session->securityEngineIDLen) == 0 &&
           user.name.size() == session->securityNameLen &&
           std::memcmp(user.name.data(), session->securityName, session->securityNameLen) == 0;
}

std::vector<KnownUser>::iterator user_of(const netsnmp_session* session) {
    return std::find_if(known_users().begin(), known_users().end(),
                        [session](const KnownUser& user) { return same_user(user, session); });
}

bool engine_remembered(const std::string& engine_id) {
    return std::any_of(remembered_engines().begin(), remembered_engines().end(),
                       [&engine_id](const RememberedEngine& known) { return known.engine_id == engine_id; });
}

std::vector<RememberedEngine>::iterator remembered_peer(const std::string& peer) {
    return std::find_if(remembered_engines().begin(), remembered_engines().end(),
                        [&peer](const RememberedEngine& known) { return known.peer == peer; });
}

// Removes the user from the library and from the list.
void forget_user(std::vector<KnownUser>::iterator user) {
    const std::string name = user->name;  // the library wants it NUL-terminated
    if (usmUser* known =
            usm_get_user(bytes_of(user->engine_id), user->engine_id.size(), const_cast<char*>(name.c_str()));
        known != nullptr) {
        usm_remove_user(known);
        usm_free_user(known);
    }
    known_users().erase(user);
}

// Forgets what the library knows of an engine that no exchange uses and no
// peer is remembered with: its idle users and its time.
void forget_engine_when_unused(const std::string& engine_id) {
    if (engine_remembered(engine_id)) return;
    for (auto user = known_users().begin(); user != known_users().end();) {
        if (user->engine_id != engine_id) {
            ++user;
        } else if (user->exchanges > 0) {
            return;  // still talked to: the last exchange forgets it
        } else {
            forget_user(user);
            user = known_users().begin();
        }
    }
    free_enginetime(bytes_of(engine_id), engine_id.size());
}

// Removes a remembered peer, and its engine when nothing else needs it.
void forget_entry(std::vector<RememberedEngine>::iterator known) {
    std::string engine_id;
    engine_id.swap(known->engine_id);
    remembered_engines().erase(known);
    forget_engine_when_unused(engine_id);
}

// Makes room for one more user: the oldest idle one goes beyond the limit.
void limit_idle_users() {
    const auto idle = std::count_if(known_users().begin(), known_users().end(),
                                    [](const KnownUser& user) { return user.exchanges == 0; });
    if (static_cast<std::size_t>(idle) < kKeptIdleUsers) return;
    const auto oldest = std::find_if(known_users().begin(), known_users().end(),
                                     [](const KnownUser& user) { return user.exchanges == 0; });
    const std::string engine_id = oldest->engine_id;
    forget_user(oldest);
    forget_engine_when_unused(engine_id);
}
}  // namespace

LibraryUse::LibraryUse()
    : status_(shared_state() != nullptr ? kOk : kErrUnavailable),
      lock_(status_ == kOk ? state().lock : unavailable_lock) {
    if (status_ != kOk) {
        log::snmp_logger().log(log_level::kError,
                               "SNMPv3 unavailable: another build of the SNMP layers in this process keeps "
                               "Net-SNMP's state in another layout");
    } else if (!state().initialised) {
        initialise();
    }
}

LibraryUse::~LibraryUse() = default;

std::int32_t LibraryUse::hold_user(netsnmp_session* session) {
    if (session->securityEngineIDLen == 0 || session->securityName == nullptr) return kErrBadArgument;
    try {
        const std::string security = security_of(session);
        for (;;) {
            auto user = user_of(session);
            if (user != known_users().end() && user->security == security) {
                ++user->exchanges;
                return kOk;  // the library knows it already, with these keys
            }
            if (user != known_users().end() && user->exchanges > 0) {
                state().user_released.wait(lock_);  // held with other keys: after those exchanges
                continue;
            }
            if (user != known_users().end()) forget_user(user);  // idle with other keys
            limit_idle_users();
            known_users().push_back(
                {std::string(reinterpret_cast<const char*>(session->securityEngineID), session->securityEngineIDLen),
                 std::string(session->securityName, session->securityNameLen), security, 1});
            break;
        }
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
    // The library makes a session's user once and skips later calls: a
    // session that has moved to another engine needs it made again there.
    session->flags &= ~SNMP_FLAGS_USER_CREATED;
    if (const int status = usm_create_user_from_session(session); status != SNMPERR_SUCCESS) {
        log_error(nullptr, "usm_create_user_from_session");
        forget_user(user_of(session));
        state().user_released.notify_all();
        return result_of(status);
    }
    return kOk;
}

void LibraryUse::release_user(const netsnmp_session* session) {
    auto user = user_of(session);
    if (user == known_users().end() || --user->exchanges > 0) return;
    // Idle now: kept for the next exchange when its engine is remembered.
    try {
        const std::string engine_id = user->engine_id;
        if (!engine_remembered(engine_id)) {
            forget_user(user);
            forget_engine_when_unused(engine_id);
        }
    } catch (const std::bad_alloc&) {
        forget_user(user);  // the engine's time stays; its own report corrects it
    }
    state().user_released.notify_all();
}

// Without memory for the copies, a peer is simply not remembered: its
// next exchange probes again.
std::string LibraryUse::remembered_engine(const std::string& peer) const {
    try {
        const auto known = remembered_peer(peer);
        return known != remembered_engines().end() ? known->engine_id : std::string();
    } catch (const std::bad_alloc&) {
        return {};
    }
}

void LibraryUse::remember_engine(const std::string& peer, const std::string& engine_id) {
    if (remembered_engine(peer) == engine_id) return;  // known already: its time stays as it is
    // The new entry goes in before anything is forgotten, so that what it
    // displaces never takes the time the probe has just given its engine
    // (the same engine may be remembered under another peer too).
    try {
        remembered_engines().push_back({peer, engine_id});
    } catch (const std::bad_alloc&) {
        return;
    }
    if (const auto earlier = remembered_peer(peer); earlier != std::prev(remembered_engines().end())) {
        forget_entry(earlier);
    }
    if (remembered_engines().size() > kRememberedPeers) forget_entry(remembered_engines().begin());
}

void LibraryUse::forget_engine(const std::string& peer) {
    if (const auto known = remembered_peer(peer); known != remembered_engines().end()) forget_entry(known);
}

std::int32_t user_key(std::int32_t auth_protocol, const char* passphrase, std::uint8_t* key, std::size_t* length) {
    SharedState& cache = state();
    for (const CachedKey& cached : cache.cached_keys) {
        if (cached.length != 0 && cached.protocol == auth_protocol && cached.passphrase == passphrase) {
            std::memcpy(key, cached.key, cached.length);
            *length = cached.length;
            return kOk;
        }
    }
    const oid* hash = auth_protocol == 1 ? usmHMACMD5AuthProtocol : usmHMACSHA1AuthProtocol;
    std::size_t made = kMaxKeyLength;
    const int status = generate_Ku(hash, USM_AUTH_PROTO_MD5_LEN, reinterpret_cast<const u_char*>(passphrase),
                                   std::strlen(passphrase), key, &made);
    if (status != SNMPERR_SUCCESS) {
        log_error(nullptr, "generate_Ku");
        return result_of(status);
    }
    *length = made;
    try {
        CachedKey& slot = cache.cached_keys[cache.next_key_slot];
        cache.next_key_slot = (cache.next_key_slot + 1) % SharedState::kCachedKeys;
        slot.length = 0;  // unusable until the pass phrase is in
        slot.passphrase = passphrase;
        slot.protocol = auth_protocol;
        std::memcpy(slot.key, key, made);
        slot.length = made;
    } catch (const std::bad_alloc&) {
        // not cached: the next exchange derives it again
    }
    return kOk;
}

// One line per result code.
// clang-format off
std::int32_t result_of(int library_error) {
    switch (library_error) {
        case 0: return kOk;
        case -11: case -13: case -29: case -31: case -38: case -41: case -47: case -48: case -49: case -50:
        case -64: return kErrDecode;
        case -62: return kErrNoMemory;
        case -3: case -4: case -5: case -14: case -17: case -19: case -23: case -27: case -28: case -45:
        case -56: case -57: case -58: case -59: case -60: case -61: return kErrBadArgument;
        case -30: case -33: case -34: case -35: case -36: case -37: case -42: case -43: case -44:
        case -46: return kErrAuthentication;
        case -25: case -32: return kErrReceive;
        case -24: return kErrTimeout;
        case -12: return kErrSend;
        default: return kErrNetSnmp;
    }
}
// clang-format on

void log_error(void* session, const char* name, const char* reason) {
    int system_error = 0;
    int library_error = 0;
    char* text = nullptr;
    if (session != nullptr) {
        snmp_sess_error(session, &system_error, &library_error, &text);
    } else {  // a failure outside a session: the library's last error
        library_error = snmp_errno;
        text = strdup(snmp_api_errstring(library_error));
    }
    if (system_error != 0 && library_error != 0 && text != nullptr && *text != '\0') {
        log::snmp_logger().log(log_level::kError, "%s(): ErrNo = %d, SnmpErrNo = %d, %s", name, system_error,
                               library_error, text);
    } else if (reason != nullptr) {
        log::snmp_logger().log(log_level::kError, "%s(): unknown (%s)", name, reason);
    } else if (library_error != 0 && text != nullptr && *text != '\0') {
        // Time-outs, unknown users and wrong digests have no system error:
        // the library's own words say what went wrong.
        log::snmp_logger().log(log_level::kError, "%s(): unknown (%s)", name, text);
    } else {
        log::snmp_logger().log(log_level::kError, "%s(): unknown", name);
    }
    std::free(text);
}

}  // namespace tolv::netsnmp
