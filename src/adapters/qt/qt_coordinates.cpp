/*
 * Converts rectangles between Qt's and the global coordinates by flipping y about the primary
 * screen's bottom edge.
 */
#include "adapters/qt/qt_coordinates.h"

#include <QGuiApplication>
#include <QScreen>

namespace quillet {

Rect toGlobal(const QRectF& r, const QRect& p) {
    const double bottom = p.y() + p.height();
    // With a 1920x1080 primary screen at (0, 0), Qt's (100, 200, 300, 400) becomes (100, 480, 300,
    // 400).
    return Rect(r.x() - p.x(), bottom - (r.y() + r.height()), r.width(), r.height());
}

QRectF toQt(const Rect& g, const QRect& p) {
    const double bottom = p.y() + p.height();
    return QRectF(g.minX() + p.x(), bottom - (g.minY() + g.height()), g.width(), g.height());
}

static QRect primaryGeometry() {
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry() : QRect(0, 0, 0, 0);
}

Rect toGlobal(const QRectF& r) { return toGlobal(r, primaryGeometry()); }

QRectF toQt(const Rect& g) { return toQt(g, primaryGeometry()); }

}  // namespace quillet
