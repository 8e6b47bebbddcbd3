/*
 * Keeps the process's sessions, outputs, output factories and retired sessions in lists guarded by
 * one mutex, with the group "All" always first among the sessions. get_session creates or revives
 * a session and registers it with the group; get_output finds an output by name or has the
 * matching factory make one. reset moves every session to the retired list and destroys the
 * outputs, then bumps the generation so module loggers fetch their sessions again. log_manager
 * creates the single manager on first use, and a namespace-scope owner deletes it at static
 * destruction, after which it answers null.
 */
#include "log/log_manager.h"

#include <cstring>

#include "common/allocation.h"
#include "common/result.h"
#include "log/null_session.h"
#include "log/output_factories.h"
#include "log/stdout_output.h"

namespace tolv::log {
namespace {
// Any kind other than "file", including an unknown one, gets the null standard output.
ILogOutput* null_output_of(const char* kind) {
    if (kind != nullptr && std::strcmp(kind, "file") == 0) return null_file_output();
    return null_standard_output();
}

// A null on either side counts as different.
bool same_text(const char* a, const char* b) { return a != nullptr && b != nullptr && std::strcmp(a, b) == 0; }
}  // namespace

// group_all_ is a member, not a heap object, so it is skipped; outputs the manager made are
// destroyed, others are released.
LogManager::~LogManager() {
    for (ILogSession* session : sessions_) {
        if (session != &group_all_) static_cast<LogSession*>(session)->destroy();
    }
    for (LogSession* session : retired_) session->destroy();
    for (ILogOutput* output : outputs_) {
        if (auto* managed = dynamic_cast<ManagedOutputBase*>(output); managed != nullptr) {
            managed->destroy();
        } else {
            output->release();
        }
    }
    for (ILogOutputFactory* factory : factories_) factory->release();
}

// The two built-in factories go in first, so a factory registered later for the same kind is found
// after them.
LogManager::LogManager() {
    // The lists start with room enough that these never fail.
    sessions_.push_back(&group_all_);
    factories_.push_back(stdout_factory());
    factories_.push_back(file_factory());
}

ILogSession* LogManager::find_session_locked(const char* name) const {
    for (ILogSession* session : sessions_) {
        if (std::strcmp(session->get_name(), name) == 0) return session;
    }
    return nullptr;
}

ILogOutput* LogManager::find_output_locked(const char* output_name) const {
    for (ILogOutput* output : outputs_) {
        if (std::strcmp(output->get_name(), output_name) == 0) return output;
    }
    return nullptr;
}

LogSession* LogManager::take_retired_locked(const char* name) {
    for (LogSession* session : retired_) {
        if (std::strcmp(session->get_name(), name) == 0) {
            retired_.remove(session);
            return session;
        }
    }
    return nullptr;
}

// Without a name there is nothing to look up; the null session is returned instead of null so
// callers can log to it.
ILogSession* LogManager::get_session(const char* name, ILogOutput* output, std::int32_t* result) {
    if (name == nullptr) {
        set_result(result, kErrBadArgument);
        return null_session();
    }
    std::lock_guard guard(lock_);
    if (ILogSession* existing = find_session_locked(name); existing != nullptr) {
        set_result(result, kOk);
        return existing;
    }
    // A session of this name that reset() retired comes back: modules may
    // still hold it, and reusing it keeps the retired ones to one per name.
    LogSession* session = take_retired_locked(name);
    if (session != nullptr) {
        // Clears the settings the session had before it was retired.
        session->apply(SessionTemplate{});
    } else {
        session = create<LogSession>();
    }
    // Each step runs only if the previous ones succeeded; on the first failure the session is
    // taken out of the group and destroyed, and the caller gets the null session with that code.
    std::int32_t code = session != nullptr ? session->set_name(name) : kErrNoMemory;
    if (code == kOk) code = group_all_.add_member(session);
    if (code == kOk && output != nullptr) code = session->add_output(output);
    if (code == kOk) code = sessions_.push_back(session);
    if (code != kOk) {
        if (session != nullptr) {
            group_all_.remove_member(session);
            session->destroy();
        }
        set_result(result, code);
        return null_session();
    }
    set_result(result, kOk);
    return session;
}

ILogSession* LogManager::get_session(const char* name, std::int32_t* result) {
    return get_session(name, nullptr, result);
}

ILogGroup* LogManager::find_group(const char* name, std::int32_t* result) {
    if (name == nullptr) {
        set_result(result, kErrBadArgument);
        return null_group();
    }
    std::lock_guard guard(lock_);
    ILogSession* entry = find_session_locked(name);
    if (entry == nullptr) return fail<ILogGroup>(result, kErrSessionNotFound);
    // Only the entry that is group_all_ itself counts as a group: an unknown name answers
    // kErrSessionNotFound, and the name of an ordinary session answers kErrPlatform.
    if (entry != &group_all_) return fail<ILogGroup>(result, kErrPlatform);  // an ordinary session has no group
    set_result(result, kOk);
    return &group_all_;
}

ILogGroup* LogManager::lookup_group(const char* name, std::int32_t* result) { return find_group(name, result); }

ILogOutput* LogManager::get_output(const char* kind, const char* output_name) {
    if (kind == nullptr) kind = "stdout";
    if (output_name == nullptr) return null_output_of(kind);
    std::lock_guard guard(lock_);
    if (ILogOutput* existing = find_output_locked(output_name); existing != nullptr) {
        // A name already used by an output of another kind gives the null output of the kind asked
        // for, not the existing one.
        return same_text(existing->get_kind(), kind) ? existing : null_output_of(kind);
    }
    ILogOutputFactory* factory = nullptr;
    // There is no break, so the last matching factory wins: a registered "stdout" factory takes
    // over from the built-in one.
    for (ILogOutputFactory* candidate : factories_) {
        if (same_text(candidate->get_kind(), kind)) factory = candidate;
    }
    // An unknown kind yields null rather than a null output.
    if (factory == nullptr) return nullptr;
    ILogOutput* output = factory->create(output_name, nullptr);
    if (output == nullptr) return null_output_of(kind);
    if (outputs_.push_back(output) != kOk) {
        output->release();
        return null_output_of(kind);
    }
    // Marked only after it is in the list, so a failed push_back just releases it.
    if (auto* managed = dynamic_cast<ManagedOutputBase*>(output); managed != nullptr) managed->set_managed();
    return output;
}

ILogOutput* LogManager::find_output(const char* output_name, std::int32_t* result) {
    if (output_name == nullptr) {
        set_result(result, kErrBadArgument);
        return null_standard_output();
    }
    std::lock_guard guard(lock_);
    if (ILogOutput* output = find_output_locked(output_name); output != nullptr) {
        set_result(result, kOk);
        return output;
    }
    set_result(result, kErrNotFound);
    return null_standard_output();
}

std::int32_t LogManager::register_factory(ILogOutputFactory* factory) {
    if (factory == nullptr) return kErrBadArgument;
    std::lock_guard guard(lock_);
    return factories_.push_back(factory);
}

void LogManager::reset() {
    std::lock_guard guard(lock_);
    // Sessions are detached and kept, not destroyed, because modules may still hold them; the next
    // get_session of the same name reuses one.
    for (ILogSession* session : sessions_) {
        if (session == &group_all_) continue;
        auto* ours = static_cast<LogSession*>(session);
        ours->detach();
        retired_.push_back(ours);  // without room it is simply never freed
    }
    for (ILogOutput* output : outputs_) {
        if (auto* managed = dynamic_cast<ManagedOutputBase*>(output); managed != nullptr) {
            managed->destroy();
        } else {
            output->release();
        }
    }
    outputs_.clear();
    sessions_.clear();
    group_all_.reset();
    // Put back first so the group stays the first entry.
    sessions_.push_back(&group_all_);
    // Bumped last, once the lists are already rebuilt for the next fetch.
    generation_.fetch_add(1, std::memory_order_acq_rel);
}

namespace {
// Declared in this order so that the owner is destroyed first, while the
// lock and the pointer still exist.
std::mutex creation_lock;
std::atomic<LogManager*> instance{nullptr};
bool shut_down = false;

struct ManagerOwner {
    ~ManagerOwner() {
        std::lock_guard guard(creation_lock);
        // Static destructors run in reverse order of definition, so this runs before instance and
        // creation_lock are destroyed; shut_down stops any later call from making a new manager.
        delete instance.exchange(nullptr, std::memory_order_acq_rel);
        shut_down = true;
    }
} owner;
}  // namespace

LogManager* log_manager() {
    // Fast path without the lock; the acquire pairs with the release store below, so a reader that
    // sees the pointer sees a constructed manager.
    LogManager* manager = instance.load(std::memory_order_acquire);
    if (manager != nullptr) return manager;
    std::lock_guard guard(creation_lock);
    // Checked again under the lock, since another thread may have created it meanwhile.
    manager = instance.load(std::memory_order_relaxed);
    if (manager == nullptr && !shut_down) {
        // Without memory this stores null, and the next call tries again.
        manager = new (std::nothrow) LogManager();
        instance.store(manager, std::memory_order_release);
    }
    return manager;
}

}  // namespace tolv::log

// The C entry point; null after shutdown or when the manager could not be made.
extern "C" ILogManager* tolvcomm_log_manager(void) { return tolv::log::log_manager(); }
