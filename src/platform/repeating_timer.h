#pragma once
#include <functional>
#include <memory>

#include "platform/main_queue.h"

namespace quillet {

// A timer that fires every `interval` seconds on the main queue until invalidated.
class RepeatingTimer : public std::enable_shared_from_this<RepeatingTimer> {
  public:
    using Tick = std::function<void(RepeatingTimer&)>;
    static std::shared_ptr<RepeatingTimer> start(MainQueue& queue, double interval, Tick tick);

    void invalidate() { valid_ = false; }
    bool isValid() const { return valid_; }

  private:
    RepeatingTimer(MainQueue& queue, double interval, Tick tick)
        : queue_(queue), interval_(interval), tick_(std::move(tick)) {}
    void arm();

    MainQueue& queue_;
    double interval_;
    Tick tick_;
    bool valid_ = true;
};

}  // namespace quillet
