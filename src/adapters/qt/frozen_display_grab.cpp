#include "adapters/qt/frozen_display_grab.h"

#include "adapters/qt/qt_image.h"
#include "selection/frozen_crop.h"

namespace quillet {

FrozenDisplayGrab::FrozenDisplayGrab(std::shared_ptr<const FrozenScreens> screens)
    : screens_(std::move(screens)) {}

std::optional<Image> FrozenDisplayGrab::grab(std::uint32_t displayId, const Rect& displayLocal) {
    const std::shared_ptr<const FrozenScreen> frozen = screens_->find(displayId);
    if (!frozen || frozen->image.isNull() || frozen->geometry.width() <= 0) return std::nullopt;
    const QImage& picture = frozen->image;
    const double scale = static_cast<double>(picture.width()) / frozen->geometry.width();
    const auto pixels = frozenPixelRect(displayLocal, scale, picture.width(), picture.height());
    if (!pixels) return std::nullopt;
    Image out = toImage(picture.copy(pixels->x, pixels->y, pixels->width, pixels->height));
    out.scale = scale;
    return out;
}

}  // namespace quillet
