/*
 * Grabs each screen and tags the picture with its pixel ratio, so that it draws at the screen's
 * logical size.
 */
#include "adapters/qt/screen_pictures.h"

#include <QPixmap>

namespace quillet {

QImage preparedPicture(QImage image, const QRect& screenGeometry) {
    // The width check also keeps the division below from dividing by zero.
    if (image.isNull() || screenGeometry.width() <= 0) return {};
    if (image.format() != QImage::Format_RGB32 &&
        image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_RGB32);
    // A picture 3840 pixels wide of a screen 1920 wide gets ratio 2.0.
    image.setDevicePixelRatio(static_cast<double>(image.width()) / screenGeometry.width());
    return image;
}

std::vector<QImage> X11ScreenPictures::take(const QList<QScreen*>& screens) {
    std::vector<QImage> pictures;
    pictures.reserve(static_cast<std::size_t>(screens.size()));
    for (QScreen* screen : screens)
        pictures.push_back(preparedPicture(screen->grabWindow(0).toImage(), screen->geometry()));
    return pictures;
}

}  // namespace quillet
