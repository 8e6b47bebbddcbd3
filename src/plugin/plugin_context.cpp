/*
 * Keeps a set of live context addresses behind one mutex, so that a handle is used only while its
 * context exists. make_context builds a context with its finder and credentials and registers it.
 * context_of hands a context back only while it is still registered. end_context unregisters a
 * context and then tears it down in a fixed order. The option, status and device_usm members stay
 * null until other code fills them.
 */
#include "plugin/plugin_context.h"

#include <memory>
#include <mutex>
#include <new>
#include <unordered_set>

namespace tolv::plugin {

namespace {
// The mutex and the set are function-local statics, so they are built on first use whatever order
// the program initializes in.
std::mutex& lock() {
    static std::mutex instance;
    return instance;
}
std::unordered_set<void*>& live() {
    static std::unordered_set<void*> instance;
    return instance;
}
}  // namespace

CJOVPluginContext* make_context() {
    try {
        // Holding the context in a unique_ptr means that a bad_alloc from the finder, the
        // credentials or the set insertion frees everything already built.
        std::unique_ptr<CJOVPluginContext> context(new CJOVPluginContext);
        context->finder.reset(new CJOVDeviceFinder);
        context->usm.reset(new CJOVPluginUSM);
        std::lock_guard guard(lock());
        // The context is registered only after its parts are built, so context_of never returns a
        // half-built context.
        live().insert(context.get());
        return context.release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

CJOVPluginContext* context_of(void* handle) {
    if (handle == nullptr) return nullptr;
    std::lock_guard guard(lock());
    // The set is only queried by address; an unregistered handle is never cast or dereferenced.
    return live().count(handle) != 0 ? static_cast<CJOVPluginContext*>(handle) : nullptr;
}

void end_context(void* handle) {
    {
        std::lock_guard guard(lock());
        // Erasing under the lock means only one caller can win for a given handle: a second
        // end_context, or one with a stale handle, erases nothing and returns.
        if (handle == nullptr || live().erase(handle) == 0) return;
    }
    auto* context = static_cast<CJOVPluginContext*>(handle);
    // The device objects read the credentials through pointers: they go first.
    context->option.reset();
    // After the option, the finder and status go. Then device_usm and usm are destroyed last,
    // because they are the objects whose texts the device objects point into.
    context->finder.reset();
    context->status.reset();
    context->device_usm.reset();
    context->usm.reset();
    delete context;
}

}  // namespace tolv::plugin
