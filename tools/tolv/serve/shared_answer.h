// An answer that many clients ask for and that costs the server most to
// make (the metrics and the fleet view of a thousand printers: megabytes,
// and a good part of a second of CPU each). A request that comes while it
// is being made waits for that making and takes its result rather than
// making its own: a flood of scrapes costs the server one making at a
// time, not one each, and no answer is older than the request.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace tolv::tool {

template <typename Answer>
class SharedAnswer {
public:
    explicit SharedAnswer(std::function<Answer()> make) : make_(std::move(make)) {}

    std::shared_ptr<const Answer> get() {
        std::unique_lock<std::mutex> lock(mutex_);
        if (making_) {
            const std::uint64_t waited_for = made_;
            done_.wait(lock, [&] { return made_ != waited_for; });
            if (answer_) return answer_;  // else that making failed: make one here
        }
        making_ = true;
        lock.unlock();
        std::shared_ptr<const Answer> answer;
        try {
            answer = std::make_shared<const Answer>(make_());
        } catch (...) {
            finish(nullptr);
            throw;
        }
        finish(answer);
        return answer;
    }

private:
    void finish(std::shared_ptr<const Answer> answer) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            answer_ = std::move(answer);
            making_ = false;
            made_ += 1;
        }
        done_.notify_all();
    }

    const std::function<Answer()> make_;
    std::mutex mutex_;
    std::condition_variable done_;
    bool making_ = false;
    std::uint64_t made_ = 0;  // makings finished
    std::shared_ptr<const Answer> answer_;  // of the last making; null when it failed
};

}  // namespace tolv::tool
