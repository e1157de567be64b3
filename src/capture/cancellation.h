#pragma once
#include <atomic>
#include <memory>

namespace quillet {

// A flag that whoever asked for some work raises to stop it. Copies share one flag, so the
// asker keeps a copy and the work checks its own between steps; raising it is safe from any
// thread and cannot be undone.
class CancellationToken {
  public:
    CancellationToken() : flag_(std::make_shared<std::atomic<bool>>(false)) {}

    void cancel() const { flag_->store(true, std::memory_order_relaxed); }
    bool cancelled() const { return flag_->load(std::memory_order_relaxed); }

    friend bool operator==(const CancellationToken& a, const CancellationToken& b) {
        return a.flag_ == b.flag_;
    }

  private:
    std::shared_ptr<std::atomic<bool>> flag_;
};

}  // namespace quillet
