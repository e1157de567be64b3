/*
 * Plain arithmetic that sizes the popup from stored text, splits its content area between two
 * views and finds the panel's corner.
 */
#include "popup/popup_geometry.h"

#include <algorithm>

namespace quillet {

Size popupContentSize(const std::optional<std::string>& stored, const Size& limit) {
    Size size = kDefaultPopupContentSize;
    if (stored) {
        const std::optional<Size> read = sizeFromString(*stored);
        if (read && read->width > 0 && read->height > 0) size = *read;
    }
    // No larger than the screen it opens on.
    if (limit.width > 0) size.width = std::min(size.width, limit.width);
    if (limit.height > 0) size.height = std::min(size.height, limit.height);
    return size;
}

PopupLayout popupLayout(const Size& content) {
    // Content of 360 x 240 gives a 360 x 200 text area starting at y 40, and a button from x 260
    // to 350.
    return PopupLayout{
        Rect(0, kPopupButtonStripHeight, content.width, content.height - kPopupButtonStripHeight),
        Rect(content.width - 100, 8, 90, 28),
    };
}

Point popupOrigin(const Rect& near, const Size& panel, const Rect& visible) {
    double x = std::min(near.midX(), visible.maxX() - panel.width);
    double y = near.minY() - panel.height - kPopupGapBelowCapture;
    // A capture at y 100 and a panel 270 high give -178, raised to 0 if visible starts there.
    y = std::max(y, visible.minY());
    x = std::max(x, visible.minX());
    return Point{x, y};
}

}  // namespace quillet
