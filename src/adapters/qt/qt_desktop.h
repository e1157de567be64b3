#pragma once
#include "platform/desktop_services.h"

namespace quillet {

// Quits the Qt event loop.
class QtApplication final : public Application {
  public:
    void terminate() override;
};

// An X11 session, a wlroots compositor with its screencopy protocol and KWin (for a program
// whose desktop file asks) let the program read the screen: capture is always allowed.
class X11ScreenCapturePermission final : public ScreenCapturePermission {
  public:
    bool preflight() override { return true; }
    bool request() override { return true; }
};

}  // namespace quillet
