#pragma once
// Window states that Qt has no API for on X11.
class QWindow;

namespace quillet {

// Asks the window manager to leave `window` out of task lists and pagers
// (_NET_WM_STATE_SKIP_TASKBAR and _NET_WM_STATE_SKIP_PAGER). Before the window is mapped the
// states are written to its _NET_WM_STATE, which Qt keeps when it maps the window; a mapped
// window asks the window manager with a client message. Window managers drop the states when
// a window is withdrawn, so this is called before every show. Does nothing outside X11.
void keepOutOfTaskbarAndPager(QWindow* window);

}  // namespace quillet
