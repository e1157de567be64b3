#pragma once
#include <QString>
#include <QtGlobal>

class QScreen;

namespace quillet {

// A stable 32-bit display id for a Qt screen: FNV-1a of its name (the output name on X11,
// "HDMI-1"), so the same output keeps its id while the program runs and across restarts.
quint32 screenDisplayId(const QScreen* screen);

// The id for a screen name: 32-bit FNV-1a of its UTF-8 bytes.
quint32 displayIdForName(const QString& name);

}  // namespace quillet
