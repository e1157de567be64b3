#pragma once
#include <QColor>
#include <optional>

namespace quillet {

// The foreground colour the X11 system tray asks its icons to use (the freedesktop system tray
// protocol's _NET_SYSTEM_TRAY_COLORS on the tray manager window), or nothing when the program
// does not run on X11, no tray runs, or the tray does not say.
std::optional<QColor> systemTrayForegroundColor();

}  // namespace quillet
