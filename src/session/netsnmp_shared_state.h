// What this code keeps of Net-SNMP's process-wide state, once per process.
//
// Both libraries carry their own build of this code (the plug-in links no
// other deliverable), but a process that loads both has one Net-SNMP, whose
// user, engine-ID and engine-time tables are global. So the lock around
// every library call, the users and engines known to it and the derived
// keys must exist once for the process, whichever copy comes first: the
// first copy makes them and leaves their address in Net-SNMP's own default
// store, where the other copy finds them.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "session/netsnmp_library.h"

namespace tolv::netsnmp {

// A user the library knows: held by the exchanges in progress, or kept
// idle for the next exchange with the same user at a remembered engine.
struct KnownUser {
    std::string engine_id;
    std::string name;
    std::string security;  // level, protocols and keys: shared only when all agree
    int exchanges = 0;
};

// A peer's engine as its last probe found it.
struct RememberedEngine {
    std::string peer;
    std::string engine_id;
};

// A user key derived from a pass phrase.
struct CachedKey {
    std::int32_t protocol = 0;
    std::string passphrase;
    std::uint8_t key[kMaxKeyLength] = {};
    std::size_t length = 0;
};

// Shared by the copies of this code in one process: every member but the
// tag only under `lock`. No pointer to code is kept here, so that the
// state outlives the library that made it.
struct SharedState {
    // Both copies read these first. A copy built from other sources (or with
    // another standard library) has another layout and leaves the state
    // alone. Raise kLayout with every change of the members below or of what
    // they mean.
    static constexpr std::uint64_t kMagic = 0x746f6c76'6e736e6dULL;  // "tolvnsnm"
    static constexpr std::uint32_t kLayout = 1;
    std::uint64_t magic = 0;
    std::uint32_t layout = kLayout;
    std::uint32_t size = sizeof(SharedState);

    std::mutex lock;
    bool initialised = false;            // init_snmp has run
    std::vector<KnownUser> known_users;  // oldest first
    std::condition_variable user_released;
    std::vector<RememberedEngine> remembered_engines;  // oldest first
    static constexpr int kCachedKeys = 16;
    CachedKey cached_keys[kCachedKeys];
    int next_key_slot = 0;
};

// Where the state's address is kept: the application's last slot of
// Net-SNMP's default store (NETSNMP_DS_APPLICATION_ID, the last of its
// NETSNMP_DS_MAX_SUBIDS); the library's own settings use another store.
inline constexpr int kSharedStateStore = 1;
inline constexpr int kSharedStateSlot = 47;

// The process's state, made by the first copy of this code that asks and
// found by the others; null when another copy's state has a layout this
// copy does not know (this copy then makes no library call at all).
SharedState* shared_state();

}  // namespace tolv::netsnmp
