/*
 * Gives each selection a windowing object of its own but one shared store of still pictures, so a
 * new selection can reuse pictures an earlier one still holds.
 */
#include "adapters/widgets/qt_region_selection_factory.h"

#include "adapters/widgets/qt_selection_windowing.h"
#include "selection/screen_region_selector.h"

namespace quillet {

// The queue and the picture source are kept by reference and must outlive this factory.
QtRegionSelectionFactory::QtRegionSelectionFactory(MainQueue& queue,
                                                   std::shared_ptr<FrozenScreens> frozenScreens,
                                                   ScreenPictures& pictures, OverlayWindows windows)
    : queue_(queue),
      frozenScreens_(std::move(frozenScreens)),
      pictures_(pictures),
      windows_(windows) {}

std::shared_ptr<RegionSelection> QtRegionSelectionFactory::makeSelection() {
    return ScreenRegionSelector::create(
        queue_, std::make_unique<QtSelectionWindowing>(frozenScreens_, pictures_, windows_));
}

}  // namespace quillet
