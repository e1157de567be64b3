/*
 * Puts one overlay on each frozen screen and leads a drag, a cancel and the loss of activation
 * into finish, where the first to arrive ends the selection. finish stops the observer, takes down
 * the overlays, runs the completion and then schedules the release of retainSelf.
 */
#include "selection/screen_region_selector.h"

#include <utility>

namespace quillet {

std::shared_ptr<ScreenRegionSelector> ScreenRegionSelector::create(
    MainQueue& queue, std::unique_ptr<SelectionWindowing> windowing) {
    return std::shared_ptr<ScreenRegionSelector>(
        new ScreenRegionSelector(queue, std::move(windowing)));
}

ScreenRegionSelector::ScreenRegionSelector(MainQueue& queue,
                                           std::unique_ptr<SelectionWindowing> windowing)
    : queue_(queue), windowing_(std::move(windowing)) {}

void ScreenRegionSelector::show(Completion completion) {
    completion_ = std::move(completion);
    const std::vector<Rect> frames = windowing_->freezeScreens();
    if (frames.empty()) {
        finish(std::nullopt);
        return;
    }
    // The callbacks hold the selector weakly: it owns the overlays, which are given the views, so
    // strong references could close a cycle and keep them all alive.
    const std::weak_ptr<ScreenRegionSelector> weak = weak_from_this();
    for (std::size_t i = 0; i < frames.size(); ++i) {
        auto view = std::make_shared<SelectorView>();
        view->screenOriginInGlobal = frames[i].origin;
        view->onSelection = [weak](const Rect& rect) {
            if (auto self = weak.lock()) self->finish(rect);
        };
        view->onCancel = [weak] {
            if (auto self = weak.lock()) self->finish(std::nullopt);
        };
        std::unique_ptr<SelectionOverlay> panel = windowing_->makeOverlay(i, std::move(view));
        panel->orderFront();
        panel->makeKey();
        panels_.push_back(std::move(panel));
    }
    windowing_->activateApplication();
    deactivationObserver_ = windowing_->addResignActiveObserver([weak] {
        if (auto self = weak.lock()) self->finish(std::nullopt);
    });
}

void ScreenRegionSelector::finish(std::optional<Rect> rect) {
    // Later events, and any raised while the overlays close, stop here, so the completion runs at
    // most once.
    if (finished_) return;
    finished_ = true;
    Completion completion = std::exchange(completion_, nullptr);
    if (deactivationObserver_) {
        windowing_->removeResignActiveObserver(*deactivationObserver_);
        deactivationObserver_.reset();
    }
    for (auto& panel : panels_) {
        // A cancel has nothing to deliver, so no overlay is asked then, and asking stops at the
        // first that agrees. Moving that one out leaves a null slot in panels_, so orderOut must
        // be skipped for it.
        if (rect && !keptForDelivery_ && panel->keepForDelivery()) {
            keptForDelivery_ = std::move(panel);
            continue;
        }
        panel->orderOut();
    }
    // Releasing the overlays may happen inside one of their own event handlers; the overlays
    // and their views take care to outlive that handler.
    panels_.clear();
    if (completion) completion(rect);
    const std::weak_ptr<ScreenRegionSelector> weak = weak_from_this();
    // The weak capture keeps this timer from prolonging the selector's life if retainSelf was
    // already dropped.
    queue_.after(kSelfReleaseDelay, [weak] {
        if (auto self = weak.lock()) self->retainSelf.reset();
    });
}

}  // namespace quillet
