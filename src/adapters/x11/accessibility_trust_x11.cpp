/*
 * Both queries return true at once, without prompting or keeping state.
 */
#include "adapters/x11/accessibility_trust_x11.h"

namespace quillet {

bool X11AccessibilityTrust::isTrusted() { return true; }

bool X11AccessibilityTrust::isTrustedPromptingUser() { return true; }

}  // namespace quillet
