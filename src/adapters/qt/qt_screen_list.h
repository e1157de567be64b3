#pragma once
#include "capture/screens.h"

class QScreen;

namespace quillet {

// Qt's screens in Qt's order, with frames in global coordinates and ids from screenDisplayId().
class QtScreenList final : public ScreenList {
  public:
    std::vector<ScreenInfo> screens() override;
    std::optional<ScreenInfo> mainScreen() override;
};

// The screen of the running application with that display id, or none.
QScreen* screenForDisplayId(std::uint32_t displayId);

}  // namespace quillet
