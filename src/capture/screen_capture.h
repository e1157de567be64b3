#pragma once
#include <optional>

#include "platform/geometry.h"
#include "platform/image.h"

namespace quillet {

// Grabs the pixels of a rectangle in global coordinates from the display that holds it.
// Nothing when no display fits or the grab fails.
class ScreenCapturing {
  public:
    virtual ~ScreenCapturing() = default;
    virtual std::optional<Image> capture(const Rect& rect) = 0;
};

}  // namespace quillet
