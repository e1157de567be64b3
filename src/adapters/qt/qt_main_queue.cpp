/*
 * Queues tasks on the application object, so they run from its event loop and not inside the
 * queuing call.
 */
#include "adapters/qt/qt_main_queue.h"

#include <QCoreApplication>
#include <QTimer>

#include <cmath>

namespace quillet {

void QtMainQueue::post(Task task) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(task), Qt::QueuedConnection);
}

void QtMainQueue::after(double seconds, Task task) {
    // Rounded up, so 0.0101 s waits 11 ms.
    const int ms = static_cast<int>(std::ceil(std::max(0.0, seconds) * 1000.0));
    QTimer::singleShot(ms, Qt::PreciseTimer, QCoreApplication::instance(), std::move(task));
}

}  // namespace quillet
