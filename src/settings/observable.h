#pragma once
// Change announcements for the settings store.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace quillet {

// Keeps a subscription alive; destroying or resetting it ends the subscription.
class Subscription {
  public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    Subscription(Subscription&& o) noexcept : cancel_(std::exchange(o.cancel_, nullptr)) {}
    Subscription& operator=(Subscription&& o) noexcept {
        if (this != &o) {
            reset();
            cancel_ = std::exchange(o.cancel_, nullptr);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { reset(); }
    void reset() {
        if (auto c = std::exchange(cancel_, nullptr)) c();
    }
    explicit operator bool() const { return static_cast<bool>(cancel_); }

  private:
    std::function<void()> cancel_;
};

// A list of callbacks that tolerates subscribing and unsubscribing while it is being called.
template <class... Args>
class CallbackList {
  public:
    using Callback = std::function<void(const Args&...)>;

    Subscription add(Callback callback) {
        const std::uint64_t id = nextId_++;
        entries_->push_back({id, std::make_shared<Callback>(std::move(callback))});
        std::weak_ptr<std::vector<Entry>> weak = entries_;
        return Subscription([weak, id] {
            if (auto entries = weak.lock())
                std::erase_if(*entries, [id](auto& e) { return e.id == id; });
        });
    }

    // Calls each callback subscribed when the call began and still subscribed, in order.
    // `keepGoing` is asked before each call; returning false stops the announcement.
    template <class KeepGoing>
    void call(const KeepGoing& keepGoing, const Args&... args) {
        auto snapshot = *entries_;
        for (auto& entry : snapshot) {
            if (!keepGoing()) return;
            if (!contains(entry.id)) continue;
            (*entry.callback)(args...);
        }
    }
    void call(const Args&... args) {
        call([] { return true; }, args...);
    }

  private:
    struct Entry {
        std::uint64_t id;
        std::shared_ptr<Callback> callback;
    };
    bool contains(std::uint64_t id) const {
        for (auto& e : *entries_)
            if (e.id == id) return true;
        return false;
    }
    std::shared_ptr<std::vector<Entry>> entries_ = std::make_shared<std::vector<Entry>>();
    std::uint64_t nextId_ = 1;
};

}  // namespace quillet
