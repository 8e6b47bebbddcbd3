#include "session/netsnmp_shared_state.h"

// clang-format off
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
// clang-format on

#include <new>

namespace tolv::netsnmp {
namespace {
static_assert(kSharedStateStore == NETSNMP_DS_APPLICATION_ID && kSharedStateSlot == NETSNMP_DS_MAX_SUBIDS - 1);

bool layout_known(const SharedState* state) {
    return state->magic == SharedState::kMagic && state->layout == SharedState::kLayout &&
           state->size == sizeof(SharedState);
}

// Finds the state in the default store, or makes it and leaves it there.
// The store has no lock, and Net-SNMP offers none for the process: Debian
// builds it without its reentrant option, so snmp_res_lock is an empty
// macro (the library does not even export it); a lock of our own would
// exist once per copy. The look-up is race-free all the same because it
// runs while the library is being loaded (meet_at_load below): the dynamic
// loader runs the constructors of the libraries a program starts with
// before any of its threads, and those of every dlopen under its own
// process-wide lock, so no two copies ever look at once. The state is never
// freed: a copy may be unloaded while the other still uses it.
SharedState* rendezvous() {
    if (auto* found = static_cast<SharedState*>(netsnmp_ds_get_void(kSharedStateStore, kSharedStateSlot));
        found != nullptr) {
        return layout_known(found) ? found : nullptr;
    }
    auto* made = new (std::nothrow) SharedState;
    if (made == nullptr) return nullptr;
    made->magic = SharedState::kMagic;
    netsnmp_ds_set_void(kSharedStateStore, kSharedStateSlot, made);
    return made;
}

// While the library is being loaded: see rendezvous().
[[gnu::constructor]] void meet_at_load() { shared_state(); }
}  // namespace

SharedState* shared_state() {
    static SharedState* const state = rendezvous();
    return state;
}

}  // namespace tolv::netsnmp
