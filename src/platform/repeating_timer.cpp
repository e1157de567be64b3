#include "platform/repeating_timer.h"

namespace quillet {

std::shared_ptr<RepeatingTimer> RepeatingTimer::start(MainQueue& queue, double interval,
                                                      Tick tick) {
    std::shared_ptr<RepeatingTimer> timer(new RepeatingTimer(queue, interval, std::move(tick)));
    timer->arm();
    return timer;
}

// The pending task holds the timer only weakly: a timer that nobody keeps stops by itself.
void RepeatingTimer::arm() {
    queue_.after(interval_, [weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self || !self->valid_) return;
        self->tick_(*self);
        if (self->valid_) self->arm();
    });
}

}  // namespace quillet
