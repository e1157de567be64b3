#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/geometry.h"
#include "selection/selector_view.h"

namespace quillet {

// One full-screen overlay window on one screen: borderless, above every other window,
// showing that screen's still image dimmed, with a selection view that takes the mouse and,
// once it is the key overlay, the keyboard.
class SelectionOverlay {
  public:
    virtual ~SelectionOverlay() = default;
    // Shows the overlay above every other window, whether or not the application is active.
    virtual void orderFront() = 0;
    // Makes this overlay the one that receives the keyboard (the last one asked wins).
    virtual void makeKey() = 0;
    // Hides the overlay. Releasing it is its owner's business and must not free anything that
    // an event handler of the overlay still runs in.
    virtual void orderOut() = 0;
    // Asked of every overlay when a selection ends with a rectangle. Where only a window that
    // has the keyboard focus may set the clipboard (Wayland), the overlay that has it answers
    // true and stays mapped, showing its screen as it was and taking no input, until it is
    // released; elsewhere, and for every other overlay, false: it is ordered out as usual.
    virtual bool keepForDelivery() { return false; }
};

// The window system as one region selection needs it.
class SelectionWindowing {
  public:
    using ObserverId = std::uint64_t;

    virtual ~SelectionWindowing() = default;
    // The screens, in the platform's order, as frames in global coordinates. Each screen's
    // picture is taken now and kept: its overlay shows it, and a capture of the selection
    // crops it, so the overlay itself never appears in a capture. No screens when not one
    // picture could be taken.
    virtual std::vector<Rect> freezeScreens() = 0;
    // A new, hidden overlay covering screen `screenIndex` of the last `freezeScreens`, with
    // `view` as its content.
    virtual std::unique_ptr<SelectionOverlay> makeOverlay(std::size_t screenIndex,
                                                          std::shared_ptr<SelectorView> view) = 0;
    // Makes the program the active application, whichever application was active before.
    virtual void activateApplication() = 0;
    // `handler` runs on the main thread whenever the program stops being the active
    // application, until the observer is removed.
    virtual ObserverId addResignActiveObserver(std::function<void()> handler) = 0;
    virtual void removeResignActiveObserver(ObserverId id) = 0;
};

}  // namespace quillet
