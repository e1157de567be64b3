#pragma once
#include <optional>

#include "platform/geometry.h"

namespace quillet {

// A rectangle of whole pixels in an image, origin at its top-left corner.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The pixels of a still screen image (`pixelWidth` x `pixelHeight`, `scaleX` pixels per point
// across and `scaleY` down) that a display-local rectangle (top-left points) covers: every
// pixel it touches, clipped to the image. Nothing when the rectangle has no area, is not
// finite, or lies off the image. The two scales differ slightly on a fractionally scaled
// display, whose size in points is rounded: 1280 x 720 pixels at 1.5 are 853 x 480 points.
std::optional<PixelRect> frozenPixelRect(const Rect& displayLocal, double scaleX, double scaleY,
                                         int pixelWidth, int pixelHeight);

}  // namespace quillet
