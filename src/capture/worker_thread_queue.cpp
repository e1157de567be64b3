/*
 * Hands tasks from the calling threads to one worker: run() appends under the mutex, and the loop
 * takes one task at a time and runs it with the lock released, so a task may itself call run().
 */
#include "capture/worker_thread_queue.h"

namespace quillet {

// thread_ is declared last, so the mutex, queue and flag exist before the loop starts.
WorkerThreadQueue::WorkerThreadQueue() : thread_([this] { loop(); }) {}

WorkerThreadQueue::~WorkerThreadQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void WorkerThreadQueue::run(Task task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void WorkerThreadQueue::loop() {
    for (;;) {
        Task task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            if (tasks_.empty()) return;  // stopping, and nothing left to run
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        if (task) task();
    }
}

}  // namespace quillet
