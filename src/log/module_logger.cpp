/*
 * Gives each module a cached session, fetched from the manager by the module's name and kept for
 * one manager generation. session() reads the cache without locking while the generation matches
 * and otherwise refetches it under the logger's lock; log forwards its arguments to that session.
 * The two module loggers are function-local statics.
 */
#include "log/module_logger.h"

#include "log/log_manager.h"
#include "log/null_session.h"

namespace tolv::log {

ILogSession* ModuleLogger::session() {
    LogManager* manager = log_manager();
    if (manager == nullptr) return null_session();
    const std::uint32_t generation = manager->generation();
    // The session is published before its generation, and read after it: a
    // reader that sees the new generation sees the session fetched for it.
    if (generation_.load(std::memory_order_acquire) == generation) {
        if (ILogSession* session = session_.load(std::memory_order_acquire); session != nullptr) return session;
    }
    std::lock_guard guard(lock_);
    ILogSession* session = session_.load(std::memory_order_relaxed);
    if (session == nullptr || generation_.load(std::memory_order_relaxed) != generation) {
        // No result pointer is passed: a failed fetch returns the null session, which is then
        // cached until the next generation.
        session = manager->get_session(session_name_, nullptr);
        session_.store(session, std::memory_order_release);
        generation_.store(generation, std::memory_order_release);
    }
    return session;
}

void ModuleLogger::log(std::uint32_t level, const char* format, ...) {
    ILogSession* target = session();
    va_list args;
    va_start(args, format);
    target->log_va(static_cast<std::int32_t>(level), format, args);
    va_end(args);
}

ModuleLogger& snmp_logger() {
    static ModuleLogger logger("snmp");
    return logger;
}

ModuleLogger& socket_logger() {
    static ModuleLogger logger("socket");
    return logger;
}

}  // namespace tolv::log
