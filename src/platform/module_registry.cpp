/*
 * Serves name-based loading from a process-wide table of at most 16 modules, each pointing to an
 * export table that ends with a null name. Module names match ignoring case, and function names
 * match exactly. A handle is a pointer to a table slot, so each call checks that it lies within
 * the live slots. load_library counts loads, free_library takes them back, and failures set a
 * per-thread error code. One mutex guards every table access, and restore_builtin_modules rebuilds
 * the table from the built-in list plus modules added with add_builtin_module, dropping
 * registrations, hides and counts.
 */
#include "platform/module_registry.h"

#include <strings.h>

#include <cstring>

#include <mutex>

#include "platform/builtin_modules.h"

namespace tolv::platform {
namespace {
// hidden makes load_library refuse the name while the module keeps its slot; loads never drops
// below zero.
struct Module {
    const char* name;
    const Export* exports;
    bool hidden;
    int loads;
};

constexpr int kMaxModules = 16;

constexpr int kMaxExtraBuiltins = 4;

struct Registry {
    std::mutex lock;
    Module modules[kMaxModules];
    int count = 0;
    BuiltinModule extra_builtins[kMaxExtraBuiltins];
    int extra_count = 0;

    // Runs on the first call to registry(); function-local static initialisation is thread-safe,
    // so the table exists before any lock is taken.
    Registry() { add_builtins(); }

    // Resets count to zero and refills from the built-in list, then the extras, so every slot
    // again starts with hidden false and loads 0.
    void add_builtins() {
        count = 0;
        for (const BuiltinModule& builtin : builtin_modules()) {
            modules[count++] = Module{builtin.name, builtin.exports, false, 0};
        }
        for (int i = 0; i < extra_count; ++i) {
            modules[count++] = Module{extra_builtins[i].name, extra_builtins[i].exports, false, 0};
        }
    }

    // The first match wins, ignoring case, so a later module whose name differs only in case is
    // never found.
    Module* find(const char* name) {
        for (int i = 0; i < count; ++i) {
            if (strcasecmp(modules[i].name, name) == 0) return &modules[i];
        }
        return nullptr;
    }

    // Only pointers into the first count slots pass. After a restore shrinks count, handles to
    // dropped slots are refused, while handles to kept slots refer to whichever module now fills
    // them.
    bool owns(const void* handle) const {
        return handle >= static_cast<const void*>(modules) && handle < static_cast<const void*>(modules + count);
    }
};

Registry& registry() {
    static Registry instance;
    return instance;
}

// Each thread has its own code, so one thread's failure never shows in another's get_last_error. A
// success leaves the previous code in place.
thread_local std::uint32_t last_error = 0;
}  // namespace

ModuleHandle load_library(const char* name) {
    if (name == nullptr) {
        last_error = kErrorModuleNotFound;
        return nullptr;
    }
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    Module* module = r.find(name);
    if (module == nullptr || module->hidden) {
        last_error = kErrorModuleNotFound;
        return nullptr;
    }
    ++module->loads;
    return module;
}

// flags are ignored.
ModuleHandle load_library_ex(const char* name, std::uint32_t) { return load_library(name); }

Function get_proc_address(ModuleHandle handle, const char* name) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    if (handle == nullptr || !r.owns(handle)) {
        last_error = kErrorModuleNotFound;
        return nullptr;
    }
    const auto* module = static_cast<const Module*>(handle);
    // A null name skips the loop and ends as kErrorProcNotFound.
    for (const Export* entry = module->exports; name != nullptr && entry->name != nullptr; ++entry) {
        if (strcmp(entry->name, name) == 0) return entry->function;
    }
    last_error = kErrorProcNotFound;
    return nullptr;
}

bool free_library(ModuleHandle handle) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    if (handle == nullptr || !r.owns(handle)) return false;
    auto* module = static_cast<Module*>(handle);
    // Freeing more often than loading still returns true, and the count stays at zero.
    if (module->loads > 0) --module->loads;
    return true;
}

std::uint32_t get_last_error() { return last_error; }
void set_last_error(std::uint32_t code) { last_error = code; }

void add_builtin_module(const char* name, const Export* exports) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    // When either array is full, the module is dropped without any error.
    if (r.extra_count == kMaxExtraBuiltins || r.count == kMaxModules) return;
    r.extra_builtins[r.extra_count++] = BuiltinModule{name, exports};
    r.modules[r.count++] = Module{name, exports, false, 0};
}

void register_module(const char* name, const Export* exports) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    // Replacing keeps the slot, its load count and the stored name pointer, and clears any hide.
    if (Module* module = r.find(name); module != nullptr) {
        module->exports = exports;
        module->hidden = false;
        return;
    }
    if (r.count < kMaxModules) r.modules[r.count++] = Module{name, exports, false, 0};
}

void hide_module(const char* name) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    if (Module* module = r.find(name); module != nullptr) module->hidden = true;
}

void restore_builtin_modules() {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    r.add_builtins();
}

int load_count(const char* name) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    const Module* module = r.find(name);
    return module ? module->loads : 0;
}

}  // namespace tolv::platform
