#pragma once
#include <functional>
#include <memory>
#include <optional>

#include "platform/geometry.h"

namespace quillet {

// A selection counts only when both its width and its height reach this many points.
inline constexpr double kMinimumSelectionSize = 3.0;
// The look of the overlay: the screen dimmed by black at this alpha, the selection undimmed
// and outlined by a system-blue line of this width and alpha, drawn along the selection
// rectangle inset by half a point.
inline constexpr double kOverlayDimAlpha = 0.25;
inline constexpr double kSelectionBorderWidth = 1.5;
inline constexpr double kSelectionBorderAlpha = 0.95;
inline constexpr double kSelectionBorderInset = 0.5;

// The keys the selection view tells apart. Escape cancels; every other key is ignored.
enum class SelectorKey { escape, other };

// What the overlay draws over its screen, in view coordinates: the screen dimmed everywhere
// except `hole`, and a border line stroked along `border`. Nothing of either when no drag is
// under way; no border when the selection is too thin to inset.
struct SelectionDrawing {
    std::optional<Rect> hole;
    std::optional<Rect> border;
};

// The drag logic of the view that fills one overlay. View coordinates are points with the
// origin at the bottom-left corner of the view's screen and y growing upwards; adding
// `screenOriginInGlobal` (the screen frame's origin in global coordinates, bottom-left
// based) gives global coordinates.
//
// A drag is a mouse down followed by mouse drags; the release hands the rectangle of the last
// down or drag event (the release position is not read) to `onSelection` in global
// coordinates when it is at least 3 x 3 points, and otherwise calls `onCancel`. Nothing is
// clipped to the view. Escape calls `onCancel` at any time.
//
// A callback may end the whole selection and release the overlay that holds this view; the
// view keeps itself alive until its own handler has returned when it is held by a shared_ptr.
class SelectorView : public std::enable_shared_from_this<SelectorView> {
  public:
    Point screenOriginInGlobal;
    std::function<void(const Rect&)> onSelection;
    std::function<void()> onCancel;
    // Asked to redraw the whole view; set by the window that shows the view.
    std::function<void()> onNeedsDisplay;

    void mouseDown(Point viewPoint);
    void mouseDragged(Point viewPoint);
    void mouseUp();
    void keyDown(SelectorKey key);

    std::optional<Point> startPoint() const { return startPoint_; }
    std::optional<Rect> currentRect() const { return currentRect_; }
    SelectionDrawing drawing() const;

  private:
    void setNeedsDisplay();

    std::optional<Point> startPoint_;
    std::optional<Rect> currentRect_;
};

}  // namespace quillet
