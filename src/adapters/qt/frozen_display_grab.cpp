#include "adapters/qt/frozen_display_grab.h"

#include "adapters/qt/qt_image.h"
#include "selection/frozen_crop.h"

namespace quillet {

FrozenDisplayGrab::FrozenDisplayGrab(std::shared_ptr<const FrozenScreens> screens)
    : screens_(std::move(screens)) {}

std::optional<Image> FrozenDisplayGrab::grab(std::uint32_t displayId, const Rect& displayLocal) {
    const std::shared_ptr<const FrozenScreen> frozen = screens_->find(displayId);
    if (!frozen || frozen->image.isNull() || frozen->geometry.width() <= 0 ||
        frozen->geometry.height() <= 0)
        return std::nullopt;
    const QImage& picture = frozen->image;
    // The crop keeps the picture's own pixels (the output's physical ones on a scaled output):
    // more pixels per letter read better than the same letters scaled down to points.
    const double scaleX = static_cast<double>(picture.width()) / frozen->geometry.width();
    const double scaleY = static_cast<double>(picture.height()) / frozen->geometry.height();
    const auto pixels =
        frozenPixelRect(displayLocal, scaleX, scaleY, picture.width(), picture.height());
    if (!pixels) return std::nullopt;
    Image out = toImage(picture.copy(pixels->x, pixels->y, pixels->width, pixels->height));
    out.scale = scaleX;
    return out;
}

}  // namespace quillet
