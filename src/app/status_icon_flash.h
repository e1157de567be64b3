#pragma once
#include <memory>
#include <optional>
#include <string>

#include "app/status_item.h"
#include "platform/main_queue.h"

namespace quillet {

inline constexpr const char* kStandardToolTip =
    "Left-click to capture text \u00B7 Right-click for menu";

// The short, self-restoring changes of the tray icon.
struct FlashStyle {
    std::string symbol;
    std::string description;
    double seconds = 0;

    static FlashStyle copied() { return {"checkmark.circle.fill", "Copied", 1.5}; }
    static FlashStyle error() { return {"exclamationmark.triangle", "Error", 2.0}; }
    static FlashStyle permissionNeeded() { return {"lock.shield", "Permission needed", 3.0}; }
};

inline constexpr const char* kPermissionTimeoutToolTip =
    "Screenshot permission not granted \u2014 left-click to try again";

// Shown when the desktop refused the recognised text for the clipboard (on Wayland a window
// must have the keyboard focus to set it, and another one took it first).
inline constexpr const char* kClipboardRefusedToolTip =
    "The text could not be put on the clipboard \u2014 another window took the focus";

// Shows flashes on one button. Flashes may overlap: while any is showing, the icon shows the
// newest one still running; once none is showing, the icon is the image that was there before
// the first of them began (the resting image), and a tooltip that a flash changed is the
// standard tooltip again.
class StatusIconFlasher {
  public:
    StatusIconFlasher(MainQueue& queue, StatusButton* button);
    // Does nothing when there is no button. `toolTip` is shown during the flash when given.
    void flash(const FlashStyle& style, std::optional<std::string> toolTip = std::nullopt);
    // Changes what the icon shows between flashes (the working icon while a recognition
    // runs, the resting one after it); a flash showing now keeps the icon until it ends.
    void setResting(const StatusImage& image, const std::string& toolTip);

  private:
    struct Active;
    MainQueue& queue_;
    StatusButton* button_;
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace quillet
