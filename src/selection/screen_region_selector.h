#pragma once
#include <memory>
#include <optional>
#include <vector>

#include "platform/main_queue.h"
#include "selection/region_selection.h"
#include "selection/selection_windowing.h"

namespace quillet {

// Runs one region selection: an overlay on every screen, in screen-list order (the last one is
// the key overlay), a drag in one of them, and exactly one delivery of the result: the
// rectangle in global coordinates, or nothing for a cancel (Escape, a click without a drag,
// the program losing the active state, no screen at all). Every overlay is ordered out before
// the completion runs, except one that keeps the keyboard focus for the delivery of a
// rectangle's text (see SelectionOverlay::keepForDelivery): that one lives as long as the
// selector. The selector is used once; it lives on `retainSelf` until 0.1 seconds after it
// finished, and longer while whoever delivers its text holds it.
class ScreenRegionSelector final : public RegionSelection,
                                   public std::enable_shared_from_this<ScreenRegionSelector> {
  public:
    static constexpr double kSelfReleaseDelay = 0.1;

    static std::shared_ptr<ScreenRegionSelector> create(
        MainQueue& queue, std::unique_ptr<SelectionWindowing> windowing);

    void show(Completion completion) override;

    // State, for whoever needs to look at a running selection.
    std::size_t panelCount() const { return panels_.size(); }
    bool finished() const { return finished_; }
    bool hasCompletion() const { return static_cast<bool>(completion_); }
    bool isObservingDeactivation() const { return deactivationObserver_.has_value(); }
    bool keepsOverlayForDelivery() const { return keptForDelivery_ != nullptr; }

  private:
    ScreenRegionSelector(MainQueue& queue, std::unique_ptr<SelectionWindowing> windowing);
    void finish(std::optional<Rect> rect);

    MainQueue& queue_;
    std::unique_ptr<SelectionWindowing> windowing_;
    std::vector<std::unique_ptr<SelectionOverlay>> panels_;
    std::unique_ptr<SelectionOverlay> keptForDelivery_;
    Completion completion_;
    bool finished_ = false;
    std::optional<SelectionWindowing::ObserverId> deactivationObserver_;
};

}  // namespace quillet
