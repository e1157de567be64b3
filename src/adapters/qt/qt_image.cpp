/*
 * Copies a Qt picture of any pixel format into tightly packed RGBA rows.
 */
#include "adapters/qt/qt_image.h"

#include <algorithm>

namespace quillet {

Image toImage(const QImage& source) {
    Image out;
    if (source.isNull()) return out;
    const QImage rgba = source.convertToFormat(QImage::Format_RGBA8888);
    out.width = rgba.width();
    out.height = rgba.height();
    out.scale = rgba.devicePixelRatio();
    const auto rowBytes = static_cast<std::size_t>(out.width) * 4;
    out.rgba.resize(rowBytes * out.height);
    // Row by row, because a QImage's rows may be longer than four bytes per pixel.
    for (int y = 0; y < out.height; ++y)
        std::copy_n(rgba.constScanLine(y), rowBytes, out.rgba.data() + y * rowBytes);
    return out;
}

}  // namespace quillet
