/*
 * Fixed threads take jobs from a bounded FIFO queue under one mutex. try_submit refuses once
 * queue_limit_ jobs are waiting. The destructor stops the threads only after they have emptied the
 * queue.
 */
#include "serve/http/worker_pool.h"

namespace tolv::tool {

WorkerPool::WorkerPool(std::size_t threads, std::size_t queue_limit) : queue_limit_(queue_limit) {
    for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { run(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    ready_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

bool WorkerPool::try_submit(std::function<void()> work) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Counts only waiting jobs, not running ones, so up to one job per thread may be in
        // progress beyond the limit.
        if (queue_.size() >= queue_limit_) return false;
        queue_.push_back(std::move(work));
    }
    ready_.notify_one();
    return true;
}

void WorkerPool::run() {
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;  // stopping, and nothing left to do
            work = std::move(queue_.front());
            queue_.pop_front();
        }
        work();
    }
}

}  // namespace tolv::tool
