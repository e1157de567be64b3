#include "adapters/qt/qt_display_grab.h"

#include <QPixmap>
#include <QScreen>

#include <cmath>

#include "adapters/qt/qt_image.h"
#include "adapters/qt/qt_screen_list.h"

namespace quillet {

std::optional<Image> QtDisplayGrab::grab(std::uint32_t displayId, const Rect& r) {
    QScreen* screen = screenForDisplayId(displayId);
    if (!screen) return std::nullopt;
    // grabWindow(0, ...) takes logical pixels relative to the screen's top-left corner and
    // returns device pixels. Whole pixels only: the rectangle grows to cover every pixel it
    // touches. What lies outside the screen is clipped by the window system.
    const int x = static_cast<int>(std::floor(r.minX()));
    const int y = static_cast<int>(std::floor(r.minY()));
    const int w = static_cast<int>(std::ceil(r.maxX())) - x;
    const int h = static_cast<int>(std::ceil(r.maxY())) - y;
    if (w <= 0 || h <= 0) return std::nullopt;
    const QPixmap pixmap = screen->grabWindow(0, x, y, w, h);
    if (pixmap.isNull()) return std::nullopt;
    Image image = toImage(pixmap.toImage());
    if (image.isNull()) return std::nullopt;
    image.scale = screen->devicePixelRatio();
    return image;
}

}  // namespace quillet
