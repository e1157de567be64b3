#include "adapters/qt/qt_screen_id.h"

#include <QScreen>

namespace quillet {

quint32 screenDisplayId(const QScreen* screen) {
    quint32 hash = 2166136261u;
    for (const char c : screen->name().toUtf8()) {
        hash ^= static_cast<quint8>(c);
        hash *= 16777619u;
    }
    return hash;
}

}  // namespace quillet
