// Signals that tolv serve answers (SIGHUP: read the fleet's files again),
// taken by a thread of its own with sigtimedwait, so a handler may lock,
// log and allocate as any code does. The signals are blocked in the thread
// that makes the watcher and so in every thread it starts afterwards: make
// it before any other thread starts. Another signal joins with one more
// entry in the map:
//
//   SignalWatcher signals({{SIGHUP, [&] { poller.reload(); }},
//                          {SIGTERM, [&] { server.stop(); }}});
#pragma once

#include <signal.h>

#include <atomic>
#include <functional>
#include <map>
#include <thread>

namespace tolv::tool {

class SignalWatcher {
public:
    using Handlers = std::map<int, std::function<void()>>;
    explicit SignalWatcher(Handlers handlers);
    ~SignalWatcher();  // stops watching within a fraction of a second; the signals stay blocked
    SignalWatcher(const SignalWatcher&) = delete;
    SignalWatcher& operator=(const SignalWatcher&) = delete;

private:
    void run();

    const Handlers handlers_;
    sigset_t signals_{};
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace tolv::tool
