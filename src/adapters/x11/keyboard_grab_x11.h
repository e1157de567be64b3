#pragma once
// Keyboard grabs on X11: a passive key grab on the root window for exactly the configured key
// and modifiers, in every Caps Lock / Num Lock state. The grab consumes the key press (no
// other client receives it); presses reach the callback through Qt's native event filter on
// Qt's own xcb connection, so on the main thread and in the order of Qt's other events.
#include <memory>

#include "hotkey/keyboard_grab.h"
#include "platform/log.h"

namespace quillet {

class X11KeyboardGrabSource final : public KeyboardGrabSource {
  public:
    // `log` receives a line when a grab cannot be restored after a keyboard change.
    explicit X11KeyboardGrabSource(Log& log) : log_(log) {}
    // Nothing when Qt does not run on X11 or when the X server refuses any of the grabs
    // (another client holds the combination); a refused grab leaves no grab behind.
    std::unique_ptr<KeyboardGrab> createGrab(KeyCombination combination,
                                             Callback callback) override;
    // Only on X11: other sessions (Wayland) give programs no key grabs.
    bool grabsKeys() const override;

  private:
    Log& log_;
};

}  // namespace quillet
