#pragma once

namespace quillet {

// Starting the program at the user's next login, or no longer doing so. Failures are the
// implementation's to log; the caller's choice is never undone.
class LoginItem {
  public:
    virtual ~LoginItem() = default;
    virtual void update(bool enabled) = 0;
};

}  // namespace quillet
