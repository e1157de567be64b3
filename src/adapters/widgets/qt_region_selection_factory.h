#pragma once
#include <memory>

#include "adapters/qt/frozen_screens.h"
#include "adapters/qt/screen_pictures.h"
#include "adapters/widgets/qt_selection_windowing.h"
#include "platform/main_queue.h"
#include "selection/region_selection.h"

namespace quillet {

// Makes a ScreenRegionSelector with Qt overlays for every capture request. The still pictures
// the overlays show come from `pictures` and go into `frozenScreens`, where a FrozenDisplayGrab
// finds them.
class QtRegionSelectionFactory final : public RegionSelectionFactory {
  public:
    QtRegionSelectionFactory(MainQueue& queue, std::shared_ptr<FrozenScreens> frozenScreens,
                             ScreenPictures& pictures, OverlayWindows windows);
    std::shared_ptr<RegionSelection> makeSelection() override;

  private:
    MainQueue& queue_;
    std::shared_ptr<FrozenScreens> frozenScreens_;
    ScreenPictures& pictures_;
    OverlayWindows windows_;
};

}  // namespace quillet
