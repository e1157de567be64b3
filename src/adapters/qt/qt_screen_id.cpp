/*
 * Hashes a screen's name into its display id; an empty name gives the start value 2166136261.
 */
#include "adapters/qt/qt_screen_id.h"

#include <QScreen>

namespace quillet {

quint32 displayIdForName(const QString& name) {
    quint32 hash = 2166136261u;
    for (const char c : name.toUtf8()) {
        // Without the cast, a signed char of 0x80 or above would sign-extend and flip the upper 24
        // bits.
        hash ^= static_cast<quint8>(c);
        hash *= 16777619u;
    }
    return hash;
}

quint32 screenDisplayId(const QScreen* screen) { return displayIdForName(screen->name()); }

}  // namespace quillet
