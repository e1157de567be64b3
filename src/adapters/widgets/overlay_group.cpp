#include "adapters/widgets/overlay_group.h"

#include "adapters/widgets/overlay_panel.h"

namespace quillet {

void OverlayGroup::add(OverlayPanel* panel) { panels_.emplace_back(panel); }

void OverlayGroup::setKey(OverlayPanel* panel) { key_ = panel; }

OverlayPanel* OverlayGroup::panelAt(QPointF globalPos, OverlayPanel* fallback) const {
    for (const auto& panel : panels_) {
        if (panel && panel->isVisible() && QRectF(panel->geometry()).contains(globalPos))
            return panel;
    }
    return fallback;
}

void OverlayGroup::press(OverlayPanel* receiver, QPointF globalPos) {
    OverlayPanel* target = panelAt(globalPos, receiver);
    pressed_ = target;
    const auto view = target->view();
    view->mouseDown(target->viewPoint(globalPos));
}

void OverlayGroup::drag(OverlayPanel*, QPointF globalPos) {
    if (!pressed_) return;
    const auto view = pressed_->view();
    view->mouseDragged(pressed_->viewPoint(globalPos));
}

void OverlayGroup::release(OverlayPanel* receiver, QPointF globalPos) {
    // A release without a press on an overlay (the button went down before the overlay came
    // up) goes to the overlay under the pointer, whose view cancels for want of a rectangle.
    OverlayPanel* target = pressed_ ? pressed_.data() : panelAt(globalPos, receiver);
    pressed_ = nullptr;
    released_ = target;
    // The view's callback may end the selection; the panel is only deleted later and the view
    // stays alive through this reference.
    const auto view = target->view();
    view->mouseUp();
}

}  // namespace quillet
