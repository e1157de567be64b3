#pragma once
#include <functional>

namespace quillet {

// Work that must not block the main thread. Tasks run off the main thread and report back
// through MainQueue::post.
class BackgroundQueue {
  public:
    using Task = std::function<void()>;
    virtual ~BackgroundQueue() = default;
    virtual void run(Task task) = 0;
};

}  // namespace quillet
