#pragma once
#include <QtGlobal>

class QScreen;

namespace quillet::selection {

// The display id of a Qt screen as the screen list reports it: FNV-1a (32 bit) of the screen's
// name, so an id stays with its output while the program runs.
quint32 screenDisplayId(const QScreen* screen);

}  // namespace quillet::selection
