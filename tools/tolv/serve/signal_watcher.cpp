/*
 * Blocks the watched signals in the constructing thread. A thread of the watcher's own then takes
 * them with sigtimedwait and runs the matching handler there.
 */
#include "serve/signal_watcher.h"

#include <pthread.h>

#include <cerrno>
#include <cstring>

#include "tool_error.h"

namespace tolv::tool {

SignalWatcher::SignalWatcher(Handlers handlers) : handlers_(std::move(handlers)) {
    sigemptyset(&signals_);
    for (const auto& [signal, handler] : handlers_) sigaddset(&signals_, signal);
    if (const int error = pthread_sigmask(SIG_BLOCK, &signals_, nullptr); error != 0) {
        throw ToolError(std::string("cannot block the signals tolv serve answers: ") + std::strerror(error));
    }
    // The thread starts after the block, so it inherits the mask.
    thread_ = std::thread([this] { run(); });
}

SignalWatcher::~SignalWatcher() {
    stopping_ = true;
    thread_.join();
}

void SignalWatcher::run() {
    // Waits a short while at a time, to see stopping_.
    const timespec wait{0, 200'000'000};
    // The 200 ms wait bounds how long the destructor's join takes, plus any handler that is
    // running.
    while (!stopping_) {
        const int signal = sigtimedwait(&signals_, nullptr, &wait);
        if (signal > 0) handlers_.at(signal)();
    }
}

}  // namespace tolv::tool
