#pragma once
#include <functional>
#include <memory>
#include <string>

namespace quillet {

// The system-wide shortcut listener, as the application shell drives it.
class HotkeyListener {
  public:
    virtual ~HotkeyListener() = default;
    // Called when start() finds that the process may not listen to the keyboard.
    virtual void setOnPermissionDenied(std::function<void()> callback) = 0;
    virtual void configure(const std::string& hotkeyString) = 0;
    virtual void start() = 0;  // does nothing when already running
    virtual void stop() = 0;   // may be called when not running
};

// Makes a listener whose action runs when the shortcut is pressed.
class HotkeyListenerFactory {
  public:
    virtual ~HotkeyListenerFactory() = default;
    virtual std::shared_ptr<HotkeyListener> makeListener(std::function<void()> action) = 0;
};

// Whether the process may observe key events of other applications. On X11 it always may;
// the port exists for sessions that ask the user first.
class AccessibilityTrust {
  public:
    virtual ~AccessibilityTrust() = default;
    virtual bool isTrusted() = 0;               // never prompts
    virtual bool isTrustedPromptingUser() = 0;  // may show the system's prompt
};

}  // namespace quillet
