#pragma once
#include <functional>

namespace quillet {

// The main thread's queue: everything the program does runs here, one task at a time.
// The Qt adapter runs tasks on the event loop; tests use a virtual clock (tests/support).
class MainQueue {
  public:
    using Task = std::function<void()>;
    virtual ~MainQueue() = default;
    // Runs `task` on the main thread soon, after the current task has returned.
    virtual void post(Task task) = 0;
    // Runs `task` once on the main thread, no earlier than `seconds` from now.
    virtual void after(double seconds, Task task) = 0;
};

}  // namespace quillet
