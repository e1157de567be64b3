#pragma once
#include "capture/screens.h"

namespace quillet {

// A live grab of a display-local rectangle (top-left points) of one screen, at the screen's
// device pixel ratio.
class QtDisplayGrab final : public DisplayGrab {
  public:
    std::optional<Image> grab(std::uint32_t displayId, const Rect& displayLocal) override;
};

}  // namespace quillet
