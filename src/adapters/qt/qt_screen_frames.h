#pragma once
#include "popup/popup_ports.h"

namespace quillet {

// Available geometry of Qt's screens (without docks and panels), in global coordinates.
class QtScreenFrames final : public ScreenFrames {
  public:
    std::optional<Rect> mainVisibleFrame() override;
    std::vector<Rect> visibleFrames() override;
};

}  // namespace quillet
