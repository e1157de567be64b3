/*
 * Turns a rectangle in global coordinates into an image: it picks a screen, converts the rectangle
 * to that screen's own coordinates and hands both to the grabber. The screen list is read anew on
 * each capture.
 */
#include "capture/screen_capture.h"

#include <algorithm>

namespace quillet {

namespace {

double overlapArea(const Rect& a, const Rect& b) {
    const Rect common = a.intersection(b);
    // Each side is clamped before multiplying, as two negative extents would give a positive area.
    return std::max(0.0, common.width()) * std::max(0.0, common.height());
}

}  // namespace

ScreenCapture::ScreenCapture(ScreenList& screens, DisplayGrab& grab)
    : screens_(screens), grab_(grab) {}

std::optional<ScreenInfo> ScreenCapture::chooseScreen(const std::vector<ScreenInfo>& screens,
                                                      const Rect& rect) {
    if (screens.empty()) return std::nullopt;
    for (const auto& s : screens)
        if (s.frame.contains(rect)) return s;
    const ScreenInfo* best = &screens.front();
    double bestArea = overlapArea(best->frame, rect);
    for (std::size_t i = 1; i < screens.size(); ++i) {
        const double area = overlapArea(screens[i].frame, rect);
        if (area > bestArea) {
            best = &screens[i];
            bestArea = area;
        }
    }
    return *best;
}

Rect ScreenCapture::toDisplayLocal(const Rect& r, const Rect& f) {
    // Global y grows upwards and local y downwards: on a 900-high frame at the origin, minY 100
    // and height 50 give 900 - 100 - 50 = 750.
    return Rect(r.minX() - f.minX(), f.height() - (r.minY() - f.minY()) - r.height(), r.width(),
                r.height());
}

std::optional<Image> ScreenCapture::capture(const Rect& rect) {
    // `!(x > 0)` also turns NaN away.
    if (!(rect.width() > 0) || !(rect.height() > 0)) return std::nullopt;
    std::optional<ScreenInfo> screen = chooseScreen(screens_.screens(), rect);
    if (!screen) screen = screens_.mainScreen();
    // A chosen screen without an id ends the capture; no other screen is tried.
    if (!screen || !screen->displayId) return std::nullopt;
    return grab_.grab(*screen->displayId, toDisplayLocal(rect, screen->frame));
}

}  // namespace quillet
