/*
 * Describes Qt's screens as frame and id pairs, and finds the screen again from such an id by
 * hashing the current names.
 */
#include "adapters/qt/qt_screen_list.h"

#include <QGuiApplication>
#include <QScreen>

#include "adapters/qt/qt_coordinates.h"
#include "adapters/qt/qt_screen_id.h"

namespace quillet {

static ScreenInfo info(const QScreen* s) {
    return ScreenInfo{toGlobal(QRectF(s->geometry())), screenDisplayId(s)};
}

std::vector<ScreenInfo> QtScreenList::screens() {
    std::vector<ScreenInfo> out;
    for (const QScreen* s : QGuiApplication::screens()) out.push_back(info(s));
    return out;
}

std::optional<ScreenInfo> QtScreenList::mainScreen() {
    if (const QScreen* s = QGuiApplication::primaryScreen()) return info(s);
    return std::nullopt;
}

// Searches the screens connected now, so an id kept from an unplugged screen gives null. Should
// two names share a hash, the first in Qt's order wins.
QScreen* screenForDisplayId(std::uint32_t displayId) {
    for (QScreen* s : QGuiApplication::screens())
        if (screenDisplayId(s) == displayId) return s;
    return nullptr;
}

}  // namespace quillet
