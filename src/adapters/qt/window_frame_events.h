#pragma once
#include <functional>

class QWindow;

namespace quillet {

// News from the window manager about the decorations it draws around a window. On X11 a
// window manager frames a window only after it is mapped and announces the frame's size in
// the window's _NET_FRAME_EXTENTS property; a window placed by its frame waits for that
// announcement instead of looking again at fixed delays.
class WindowFrameEvents {
  public:
    virtual ~WindowFrameEvents() = default;
    // Calls `changed` on the main thread each time new frame extents of `window` are
    // announced, once Qt's own frame margins of the window follow them. One watch a window;
    // a second replaces the first.
    virtual void watch(QWindow* window, std::function<void()> changed) = 0;
    virtual void unwatch(QWindow* window) = 0;
};

}  // namespace quillet
