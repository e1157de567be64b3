#pragma once
// What the result popup needs from the windowing system: a panel it can build, place and hide,
// the visible frames of the screens, and the two event monitors that dismiss it.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/geometry.h"

namespace quillet {

// Identity of a top-level window (on X11 its window id); 0 names no window.
using WindowId = std::uint64_t;
inline constexpr WindowId kNoWindow = 0;

// What a new panel shows. Its title bar holds `title`; its content area of `contentSize`
// holds an editable, vertically scrolling text area with `text` above a strip with the Copy
// button (frames from popupLayout()).
struct PanelContent {
    Size contentSize;
    std::string title;
    std::string text;
    bool rightToLeft = false;  // right-to-left direction and right alignment
};

// Calls from a panel to its owner. Either may be empty.
struct PanelCallbacks {
    std::function<void()> copyClicked;
    std::function<void()> resized;  // after each resize that the user makes
    // The window frame around the content area changed size (a window manager added its
    // title bar after the panel was shown).
    std::function<void()> frameChanged;
};

// One floating panel, built hidden. Closing it from its title bar only hides it.
class PopupPanel {
  public:
    virtual ~PopupPanel() = default;
    // Outer size, title bar and window frame included.
    virtual Size frameSize() = 0;
    // Outer frame in global coordinates; the last one while the panel is hidden.
    virtual Rect frame() = 0;
    // Size of the content area below the title bar.
    virtual Size contentSize() = 0;
    // Moves the bottom-left corner of the outer frame to `origin` (global coordinates).
    virtual void moveTo(const Point& origin) = 0;
    // Shows it above normal windows, gives it the keyboard focus and activates the program.
    virtual void showAndActivate() = 0;
    virtual void hide() = 0;
    virtual WindowId windowId() = 0;
    virtual void setCopyButtonTitle(const std::string& title) = 0;
};

class PopupPanelFactory {
  public:
    virtual ~PopupPanelFactory() = default;
    virtual std::shared_ptr<PopupPanel> createPanel(const PanelContent& content,
                                                    PanelCallbacks callbacks) = 0;
};

// Visible frames of the screens (the area not covered by panels and docks), in global
// coordinates.
class ScreenFrames {
  public:
    virtual ~ScreenFrames() = default;
    // The screen that holds the window with the keyboard focus, else the primary screen;
    // nothing when the system reports neither.
    virtual std::optional<Rect> mainVisibleFrame() = 0;
    // All screens in the system's order.
    virtual std::vector<Rect> visibleFrames() = 0;
};

// Event monitors. Handlers run on the main thread.
class EventMonitors {
  public:
    using Token = std::uint64_t;
    virtual ~EventMonitors() = default;
    // Sees left and right mouse-downs that go to other applications, with the pointer's
    // location in global coordinates, or without one where the session shows only that
    // another application took the keyboard focus (then the click lay outside all of this
    // program's windows); it cannot change or stop them.
    virtual Token addOutsideClickMonitor(
        std::function<void(const std::optional<Point>& location)> handler) = 0;
    // Sees Escape key-downs sent to this program's windows, with the window that receives
    // it; a handler that returns true swallows the key.
    virtual Token addEscapeMonitor(std::function<bool(WindowId window)> handler) = 0;
    virtual void removeMonitor(Token token) = 0;
};

}  // namespace quillet
