#pragma once
#include <QImage>
#include <QWidget>

#include <memory>

#include "platform/geometry.h"
#include "selection/selector_view.h"

namespace quillet {

class OverlayGroup;

// One full-screen overlay window: frameless, kept above every other window without the window
// manager's help, showing its screen's still picture dimmed by black at alpha 0.25, the
// selection undimmed and outlined in system blue, under the crosshair cursor. Mouse and
// keyboard events go to its SelectorView (mouse events by way of the group, since the key
// overlay receives all of them while it holds the grab). On Wayland it is a full-screen window
// of its output that grabs nothing, and it paints again on every expose: the compositor shows
// a full-screen window only once it has a frame of the final size.
class OverlayPanel final : public QWidget {
  public:
    // The border colour: the system blue of the original desktop, (0, 122, 255).
    static QColor borderColor();

    OverlayPanel(QImage frozen, std::shared_ptr<SelectorView> view,
                 std::shared_ptr<OverlayGroup> group, bool wayland = false);

    // Shows the overlay above everything on its screen.
    void bringUp();
    // On Wayland, the overlay the drag ended on (which the press focused), or without a drag
    // the one with the keyboard focus, stays: it shows the undimmed picture, lets the pointer
    // through, and says true. Everywhere else false.
    bool keepForDelivery();
    bool cleared() const { return cleared_; }

    const std::shared_ptr<SelectorView>& view() const { return view_; }
    // A point of Qt's virtual desktop in the view's coordinates (bottom-left origin, y up).
    Point viewPoint(QPointF globalPos) const;
    // A rectangle in view coordinates in this widget's coordinates (top-left origin, y down).
    QRectF toWidget(const Rect& viewRect) const;

    // Takes the mouse and the keyboard for this overlay, so that Escape arrives even while
    // another application has the focus. A grab that another client holds is tried again
    // for a short while.
    void grabInput();
    void releaseInput();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void tryGrab(int attemptsLeft);

    QImage frozen_;
    QImage dimmed_;
    std::shared_ptr<SelectorView> view_;
    std::shared_ptr<OverlayGroup> group_;
    bool wantsGrab_ = false;
    bool wayland_ = false;
    bool cleared_ = false;
};

}  // namespace quillet
