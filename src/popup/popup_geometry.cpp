#include "popup/popup_geometry.h"

#include <algorithm>

namespace quillet {

Size popupContentSize(const std::optional<std::string>& stored) {
    if (!stored) return kDefaultPopupContentSize;
    const std::optional<Size> size = sizeFromString(*stored);
    if (!size || !(size->width > 0) || !(size->height > 0)) return kDefaultPopupContentSize;
    return *size;
}

PopupLayout popupLayout(const Size& content) {
    return PopupLayout{
        Rect(0, kPopupButtonStripHeight, content.width, content.height - kPopupButtonStripHeight),
        Rect(content.width - 100, 8, 90, 28),
    };
}

Point popupOrigin(const Rect& near, const Size& panel, const Rect& visible) {
    double x = std::min(near.midX(), visible.maxX() - panel.width);
    double y = near.minY() - panel.height - kPopupGapBelowCapture;
    y = std::max(y, visible.minY());
    x = std::max(x, visible.minX());
    return Point{x, y};
}

}  // namespace quillet
