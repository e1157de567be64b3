#pragma once
#include "platform/main_queue.h"

namespace quillet {

// Runs tasks on the Qt event loop of the main thread.
class QtMainQueue final : public MainQueue {
  public:
    void post(Task task) override;
    void after(double seconds, Task task) override;
};

}  // namespace quillet
