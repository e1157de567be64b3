#pragma once
#include <memory>

#include "adapters/qt/frozen_screens.h"
#include "capture/screens.h"

namespace quillet {

// The display grab of a selection: crops the display-local rectangle (top-left points) from
// the still picture that the selection took of that display, at the display's pixel density.
// The overlay is therefore never in the picture, and no compositing manager is needed.
// The rectangle grows to whole pixels and is clipped to the display: parts that lie outside
// it (a drag past the screen edge, a rectangle spanning two displays) are left out rather
// than filled, so the picture holds only what the user saw on that display. Nothing when no
// running selection holds a picture of the display, or the rectangle lies off it.
class FrozenDisplayGrab final : public DisplayGrab {
  public:
    explicit FrozenDisplayGrab(std::shared_ptr<const FrozenScreens> screens);
    std::optional<Image> grab(std::uint32_t displayId, const Rect& displayLocal) override;

  private:
    std::shared_ptr<const FrozenScreens> screens_;
};

}  // namespace quillet
