/*
 * Reports the screen areas left free by docks and panels, converting each from Qt's coordinates
 * with toGlobal().
 */
#include "adapters/qt/qt_screen_frames.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include "adapters/qt/qt_coordinates.h"

namespace quillet {

std::optional<Rect> QtScreenFrames::mainVisibleFrame() {
    const QScreen* screen = nullptr;
    if (const QWindow* focus = QGuiApplication::focusWindow()) screen = focus->screen();
    // Without a focused window, or when it has no screen, the primary screen stands in; nullopt
    // means Qt has none.
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return std::nullopt;
    return toGlobal(QRectF(screen->availableGeometry()));
}

std::vector<Rect> QtScreenFrames::visibleFrames() {
    std::vector<Rect> frames;
    for (const QScreen* screen : QGuiApplication::screens()) {
        frames.push_back(toGlobal(QRectF(screen->availableGeometry())));
    }
    return frames;
}

}  // namespace quillet
