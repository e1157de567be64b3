/*
 * Turns a rectangle in points into the whole image pixels it touches, by scaling its edges,
 * rounding them outward and clipping them to the image.
 */
#include "selection/frozen_crop.h"

#include <algorithm>
#include <cmath>

namespace quillet {

namespace {
// Point values times a fractional scale carry rounding noise (0.1 * 3 is 0.30000000000000004);
// within this tolerance an edge counts as lying on the pixel boundary.
constexpr double kEdgeTolerance = 1e-6;
}  // namespace

std::optional<PixelRect> frozenPixelRect(const Rect& r, double scaleX, double scaleY,
                                         int pixelWidth, int pixelHeight) {
    // Comparisons with NaN are false, so NaN would slip through the size test below, and casting
    // it to int is undefined; non-finite input is therefore turned away first.
    const double values[] = {r.minX(), r.minY(), r.width(), r.height(), scaleX, scaleY};
    for (double v : values)
        if (!std::isfinite(v)) return std::nullopt;
    if (r.width() <= 0 || r.height() <= 0 || scaleX <= 0 || scaleY <= 0) return std::nullopt;
    // Edges round outward: 10.5 to 20.2 points at scale 1.5 is 15.75 to 30.3, so pixels 15 up to
    // 31, a width of 16.
    const double left = std::floor(r.minX() * scaleX + kEdgeTolerance);
    const double top = std::floor(r.minY() * scaleY + kEdgeTolerance);
    const double right = std::ceil(r.maxX() * scaleX - kEdgeTolerance);
    const double bottom = std::ceil(r.maxY() * scaleY - kEdgeTolerance);
    // Clamping while still in double keeps the casts below within the range of int.
    const double x0 = std::clamp(left, 0.0, static_cast<double>(pixelWidth));
    const double y0 = std::clamp(top, 0.0, static_cast<double>(pixelHeight));
    const double x1 = std::clamp(right, 0.0, static_cast<double>(pixelWidth));
    const double y1 = std::clamp(bottom, 0.0, static_cast<double>(pixelHeight));
    if (x1 <= x0 || y1 <= y0) return std::nullopt;
    return PixelRect{static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
                     static_cast<int>(y1 - y0)};
}

}  // namespace quillet
