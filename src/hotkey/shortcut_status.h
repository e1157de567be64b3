#pragma once
// Whether the global shortcut could be registered, for the places that show it to the user
// (the settings form's note beside the shortcut). The listener records each outcome; an
// empty problem means the shortcut works or is not wanted.
#include <string>

#include "settings/observable.h"

namespace quillet {

class ShortcutStatus {
  public:
    // A short sentence for the settings form, or empty.
    const std::string& problem() const { return problem_; }
    void setProblem(std::string problem) {
        if (problem == problem_) return;
        problem_ = std::move(problem);
        changes_.call(problem_);
    }
    void clear() { setProblem({}); }
    // Called with each new problem (empty once it is gone).
    Subscription onChange(std::function<void(const std::string&)> callback) {
        return changes_.add(std::move(callback));
    }

  private:
    std::string problem_;
    CallbackList<std::string> changes_;
};

}  // namespace quillet
