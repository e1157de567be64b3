#pragma once
// The one conversion between Qt's virtual desktop and the program's global coordinates.
//
// Qt: origin at the top-left corner of the virtual desktop, y grows downwards, logical pixels.
// Global: origin at the bottom-left corner of the primary screen, y grows upwards, points.
// With P the primary screen's Qt geometry, a Qt rectangle (x, y, w, h) is the global
// rectangle (x - P.x, P.y + P.height - (y + h), w, h), and the conversion is its own inverse
// in shape: a global (X, Y, w, h) is the Qt (X + P.x, P.y + P.height - (Y + h), w, h).
// Device pixel ratio stays Qt's business: both sides count logical pixels (points).
#include <QRect>
#include <QRectF>

#include "platform/geometry.h"

namespace quillet {

Rect toGlobal(const QRectF& qtRect, const QRect& primaryGeometry);
QRectF toQt(const Rect& globalRect, const QRect& primaryGeometry);

// The same with the primary screen of the running application.
Rect toGlobal(const QRectF& qtRect);
QRectF toQt(const Rect& globalRect);

}  // namespace quillet
