/*
 * Cuts the selected part out of a display's stored still picture and hands it on as RGBA bytes, or
 * returns nothing when the display has no usable picture or the rectangle covers none of it.
 */
#include "selection/frozen_display_grab.h"

#include <algorithm>

#include "selection/frozen_crop.h"

namespace quillet {

FrozenDisplayGrab::FrozenDisplayGrab(std::shared_ptr<const FrozenScreens> screens)
    : screens_(std::move(screens)) {}

std::optional<Image> FrozenDisplayGrab::grab(std::uint32_t displayId, const Rect& displayLocal) {
    // Held for the whole call, since `picture` below refers into this object.
    const std::shared_ptr<const FrozenScreen> frozen = screens_->find(displayId);
    if (!frozen || frozen->image.isNull() || frozen->geometry.width() <= 0) return std::nullopt;
    const QImage& picture = frozen->image;
    const double scale = static_cast<double>(picture.width()) / frozen->geometry.width();
    const auto pixels = frozenPixelRect(displayLocal, scale, picture.width(), picture.height());
    if (!pixels) return std::nullopt;
    const QImage rgba = picture.copy(pixels->x, pixels->y, pixels->width, pixels->height)
                            .convertToFormat(QImage::Format_RGBA8888);
    Image out;
    out.width = rgba.width();
    out.height = rgba.height();
    out.scale = scale;
    const auto rowBytes = static_cast<std::size_t>(out.width) * 4;
    out.rgba.resize(rowBytes * static_cast<std::size_t>(out.height));
    // Copied row by row because QImage decides its own row stride, while the output holds exactly
    // width * 4 bytes a row.
    for (int y = 0; y < out.height; ++y)
        std::copy_n(rgba.constScanLine(y), rowBytes, out.rgba.data() + y * rowBytes);
    return out;
}

}  // namespace quillet
