/*
 * Turns a mouse drag into a selection rectangle: a press sets the fixed corner, drags rebuild the
 * rectangle from it, and the release reports the outcome and clears both. The drawing is computed
 * from that same rectangle, so each change to it is followed by a redraw request.
 */
#include "selection/selector_view.h"

#include <algorithm>
#include <cmath>

namespace quillet {

void SelectorView::mouseDown(Point p) {
    startPoint_ = p;
    currentRect_ = Rect(p.x, p.y, 0, 0);
    setNeedsDisplay();
}

void SelectorView::mouseDragged(Point p) {
    if (!startPoint_) return;
    const Point s = *startPoint_;
    // Taking the smaller coordinates as origin keeps the size from going negative in whichever
    // direction the drag runs: from (10, 10) to (4, 12) gives origin (4, 10) and size 6 by 2.
    currentRect_ =
        Rect(std::min(p.x, s.x), std::min(p.y, s.y), std::abs(s.x - p.x), std::abs(s.y - p.y));
    setNeedsDisplay();
}

void SelectorView::mouseUp() {
    // The callback may release whoever holds this view; stay alive until the reset below.
    const auto keepAlive = weak_from_this().lock();
    const std::optional<Rect> rect = currentRect_;
    if (rect && rect->width() >= kMinimumSelectionSize && rect->height() >= kMinimumSelectionSize) {
        // Calling a copy lets the callback replace or clear the member while it runs.
        if (auto callback = onSelection) {
            callback(Rect(screenOriginInGlobal.x + rect->minX(),
                          screenOriginInGlobal.y + rect->minY(), rect->width(), rect->height()));
        }
    } else if (auto callback = onCancel) {
        callback();
    }
    startPoint_.reset();
    currentRect_.reset();
    setNeedsDisplay();
}

void SelectorView::keyDown(SelectorKey key) {
    if (key != SelectorKey::escape) return;
    const auto keepAlive = weak_from_this().lock();
    if (auto callback = onCancel) callback();
}

SelectionDrawing SelectorView::drawing() const {
    SelectionDrawing d;
    if (!currentRect_) return d;
    d.hole = *currentRect_;
    const double w = currentRect_->width() - 2 * kSelectionBorderInset;
    const double h = currentRect_->height() - 2 * kSelectionBorderInset;
    if (w >= 0 && h >= 0) {
        d.border = Rect(currentRect_->minX() + kSelectionBorderInset,
                        currentRect_->minY() + kSelectionBorderInset, w, h);
    }
    return d;
}

void SelectorView::setNeedsDisplay() {
    if (auto callback = onNeedsDisplay) callback();
}

}  // namespace quillet
