#pragma once
// The application shell: start-up, the capture flow from request to delivered text, the tray
// icon's clicks and menus, and the wait for screen-capture permission.
#include <memory>
#include <optional>
#include <string>

#include "app/status_icon_flash.h"
#include "app/status_item.h"
#include "capture/ocr_result.h"
#include "capture/screen_capture.h"
#include "hotkey/hotkey_listener.h"
#include "hotkey/keyboard_grab.h"
#include "platform/desktop_services.h"
#include "platform/log.h"
#include "platform/main_queue.h"
#include "platform/repeating_timer.h"
#include "platform/updater.h"
#include "popup/result_display.h"
#include "selection/region_selection.h"
#include "settings/settings.h"
#include "settings/settings_window_opener.h"

namespace quillet {

// Everything the shell reaches outside itself. All references outlive the delegate.
struct AppServices {
    MainQueue& mainQueue;
    Log& log;
    Settings& settings;
    StatusBar& statusBar;
    Clipboard& clipboard;
    SoundOutput& sound;
    ScreenCapturePermission& screenPermission;
    AccessibilityTrust& accessibility;
    HotkeyListenerFactory& hotkeys;
    RegionSelectionFactory& selections;
    ScreenCapturing& screenCapture;
    TextRecognizing& recognizer;
    ResultDisplay& resultPopup;
    SettingsWindowOpener& settingsWindow;
    Updater& updater;
    Application& application;
    // The resting tray icon from the data directory; nothing when it is missing or unreadable.
    std::optional<std::string> menubarIconPath;
    // Grabs Escape while a recognition runs, so that Escape cancels it from any application;
    // nothing where keys cannot be grabbed.
    KeyboardGrabSource* cancelKeys;
};

// The tray icon while a recognition runs.
inline constexpr const char* kRecognizingSymbol = "arrow.triangle.2.circlepath";
inline constexpr const char* kRecognizingToolTip =
    "Recognizing text\u2026 \u00B7 Esc cancels \u00B7 Left-click to cancel and capture again";

class AppDelegate : public std::enable_shared_from_this<AppDelegate> {
  public:
    static constexpr double kUpdaterStartDelay = 5.0;
    static constexpr double kPermissionPollInterval = 1.5;
    static constexpr double kPermissionWaitLimit = 120.0;
    static constexpr double kCaptureAfterPermission = 0.5;

    static std::shared_ptr<AppDelegate> make(AppServices services);

    // Called once, on the main thread, after the event loop has started.
    void applicationDidFinishLaunching();

    // Capture flow. A request while a selection is on screen keeps that selection; a request
    // while a recognition runs cancels it and starts a new selection.
    void startCapture();
    // Abandons a running recognition (none of its results is delivered); the tray icon shows
    // its resting image again. Nothing happens when none runs.
    void cancelRecognition();
    bool isRecognizing() const { return recognizing_; }
    void deliverResult(const std::string& text, const Rect& captureRect);
    void showOCRError(const OCRError& error);

    // Tray icon and menus.
    void installMainMenu();
    void setupStatusItem();
    void handleClick(ClickKind kind);
    void showContextMenu();
    void captureFromMenu() { startCapture(); }
    void openSettings();
    void checkForUpdates();
    // Quit: a running recognition is cancelled first.
    void quit();

    // Screen-capture permission.
    void requestScreenPermission();
    void startPermissionPolling();

    // Feedback.
    void showCopiedNotification();

    // Visible for tests.
    StatusButton* statusButton() const { return statusButton_; }
    const std::shared_ptr<HotkeyListener>& globalHotkey() const { return globalHotkey_; }
    const std::shared_ptr<RepeatingTimer>& permissionCheckTimer() const {
        return permissionCheckTimer_;
    }

  private:
    explicit AppDelegate(AppServices services) : s_(std::move(services)) {}
    void setupGlobalHotkey();
    void restartHotkey(const std::string& hotkeyString);
    void onSelection(std::optional<Rect> rect, std::shared_ptr<RegionSelection> held);
    void onRecognition(OCRResult result, const Rect& captureRect);
    void beginRecognition();
    void endRecognition();
    StatusImage restingImage() const;
    void permissionTick(RepeatingTimer& timer);
    void permissionTimeout(const std::shared_ptr<RepeatingTimer>& timer);
    template <class F>
    auto weakly(F f);

    AppServices s_;
    StatusButton* statusButton_ = nullptr;
    std::unique_ptr<StatusIconFlasher> flasher_;
    std::shared_ptr<HotkeyListener> globalHotkey_;
    Subscription hotkeyCancellable_;
    Subscription hotkeyEnabledCancellable_;
    std::shared_ptr<RepeatingTimer> permissionCheckTimer_;
    std::weak_ptr<RegionSelection> openSelection_;  // the selection on screen, if any
    bool recognizing_ = false;
    std::unique_ptr<KeyboardGrab> escapeGrab_;  // while recognizing
};

}  // namespace quillet
