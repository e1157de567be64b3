#pragma once
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/background_queue.h"

namespace quillet {

// One worker thread that runs tasks one at a time, in the order they were queued. Objects that
// must never be touched by two threads (the recognition engine's models) live on it.
// Destruction runs what is still queued, then joins the thread.
class WorkerThreadQueue final : public BackgroundQueue {
  public:
    WorkerThreadQueue();
    ~WorkerThreadQueue() override;
    WorkerThreadQueue(const WorkerThreadQueue&) = delete;
    WorkerThreadQueue& operator=(const WorkerThreadQueue&) = delete;

    void run(Task task) override;
    // True on the worker thread itself.
    bool isWorkerThread() const { return std::this_thread::get_id() == thread_.get_id(); }

  private:
    void loop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> tasks_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace quillet
