#pragma once
#include <QPointF>
#include <QPointer>

#include <vector>

namespace quillet {

class OverlayPanel;

// The overlays of one selection and who gets the pointer. The key overlay holds the mouse and
// keyboard grab, so every pointer event arrives there, whichever screen it happened on; the
// group hands a press to the overlay of the screen under the pointer, and the drags and the
// release that follow to the same overlay (as a drag stays with the view it started in).
class OverlayGroup {
  public:
    void add(OverlayPanel* panel);
    void setKey(OverlayPanel* panel);
    OverlayPanel* key() const { return key_; }
    // The overlay that received the last release, while it exists.
    OverlayPanel* lastReleased() const { return released_; }

    void press(OverlayPanel* receiver, QPointF globalPos);
    void drag(OverlayPanel* receiver, QPointF globalPos);
    void release(OverlayPanel* receiver, QPointF globalPos);

  private:
    OverlayPanel* panelAt(QPointF globalPos, OverlayPanel* fallback) const;

    std::vector<QPointer<OverlayPanel>> panels_;
    QPointer<OverlayPanel> pressed_;
    QPointer<OverlayPanel> key_;
    QPointer<OverlayPanel> released_;
};

}  // namespace quillet
