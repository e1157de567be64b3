#pragma once
// A MainQueue on a virtual clock: tasks run only when the test advances time, in the order
// of their due time (posting order for equal times), so timed rules are tested in microseconds.
#include <cstdint>
#include <map>
#include <utility>

#include "platform/main_queue.h"

namespace quillet::test {

class VirtualClock final : public MainQueue {
  public:
    void post(Task task) override { schedule(0, std::move(task)); }
    void after(double seconds, Task task) override { schedule(seconds, std::move(task)); }

    double now() const { return now_; }
    size_t pending() const { return tasks_.size(); }

    // Runs every task due up to now + seconds (including tasks those tasks schedule), then
    // leaves the clock at now + seconds.
    void advance(double seconds) {
        const double until = now_ + seconds;
        while (!tasks_.empty() && tasks_.begin()->first.first <= until + 1e-9) {
            auto it = tasks_.begin();
            now_ = std::max(now_, it->first.first);
            Task task = std::move(it->second);
            tasks_.erase(it);
            task();
        }
        now_ = until;
    }
    // Runs what is due now (posted tasks), without moving the clock.
    void runPosted() { advance(0); }

  private:
    void schedule(double seconds, Task task) {
        tasks_.emplace(std::make_pair(now_ + std::max(0.0, seconds), seq_++), std::move(task));
    }
    double now_ = 0;
    std::uint64_t seq_ = 0;
    std::map<std::pair<double, std::uint64_t>, Task> tasks_;
};

}  // namespace quillet::test
