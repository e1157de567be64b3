/*
 * Ends the application's event loop with exit code 0.
 */
#include "adapters/qt/qt_desktop.h"

#include <QCoreApplication>

namespace quillet {

void QtApplication::terminate() { QCoreApplication::quit(); }

}  // namespace quillet
