#pragma once
// Runs an action whenever the configured shortcut is pressed, in whichever application, and
// consumes that key press.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "hotkey/hotkey_format.h"
#include "hotkey/hotkey_listener.h"
#include "hotkey/keyboard_grab.h"
#include "hotkey/shortcut_status.h"
#include "platform/log.h"
#include "platform/main_queue.h"

namespace quillet {

class GlobalHotkey final : public HotkeyListener,
                           public std::enable_shared_from_this<GlobalHotkey> {
    struct Token {};

  public:
    // The listener posts work that holds it, so it only exists in a shared_ptr. `status`, when
    // given, receives each outcome of start() and configure() for the settings form.
    static std::shared_ptr<GlobalHotkey> make(std::function<void()> action,
                                              AccessibilityTrust& trust, KeyboardGrabSource& grabs,
                                              MainQueue& mainQueue, Log& log,
                                              ShortcutStatus* status = nullptr);
    GlobalHotkey(Token, std::function<void()> action, AccessibilityTrust& trust,
                 KeyboardGrabSource& grabs, MainQueue& mainQueue, Log& log,
                 ShortcutStatus* status = nullptr);
    ~GlobalHotkey() override;  // stops first, so the grab never outlives its listener
    GlobalHotkey(const GlobalHotkey&) = delete;
    GlobalHotkey& operator=(const GlobalHotkey&) = delete;

    void setOnPermissionDenied(std::function<void()> callback) override;
    // Parses the hotkey string; while running, the next key press already uses it.
    void configure(const std::string& hotkeyString) override;
    void start() override;
    void stop() override;

    bool isRunning() const { return keyboardGrab_ != nullptr; }
    std::uint16_t keyCode() const { return keyCode_; }
    std::uint64_t modifiers() const { return modifiers_; }

  private:
    GrabVerdict handle(const GrabEvent& event);
    std::string combinationName() const;
    // Says why no grab could be made: another program holds the keys, or the session lets
    // no program grab keys.
    void reportRefusal();

    std::unique_ptr<KeyboardGrab> keyboardGrab_;
    std::function<void()> action_;
    std::uint16_t keyCode_ = kDefaultKeyCode;
    std::uint64_t modifiers_ = modifier::command | modifier::shift;
    std::function<void()> onPermissionDenied_;

    AccessibilityTrust& trust_;
    KeyboardGrabSource& grabs_;
    MainQueue& mainQueue_;
    Log& log_;
    ShortcutStatus* status_;
};

// Makes GlobalHotkey listeners over one grab source and trust query.
class GlobalHotkeyFactory final : public HotkeyListenerFactory {
  public:
    GlobalHotkeyFactory(AccessibilityTrust& trust, KeyboardGrabSource& grabs, MainQueue& mainQueue,
                        Log& log, ShortcutStatus* status = nullptr)
        : trust_(trust), grabs_(grabs), mainQueue_(mainQueue), log_(log), status_(status) {}
    std::shared_ptr<HotkeyListener> makeListener(std::function<void()> action) override;

  private:
    AccessibilityTrust& trust_;
    KeyboardGrabSource& grabs_;
    MainQueue& mainQueue_;
    Log& log_;
    ShortcutStatus* status_;
};

}  // namespace quillet
