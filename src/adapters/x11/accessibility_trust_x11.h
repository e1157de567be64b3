#pragma once
#include "hotkey/hotkey_listener.h"

namespace quillet {

// X11 lets every client grab keys on the root window: there is no permission to ask for, so
// the process always counts as trusted. Whether a key grab succeeds is the keyboard grab's
// business.
class X11AccessibilityTrust final : public AccessibilityTrust {
  public:
    bool isTrusted() override;
    bool isTrustedPromptingUser() override;
};

}  // namespace quillet
