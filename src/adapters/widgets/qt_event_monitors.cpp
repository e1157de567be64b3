/*
 * Keeps two token-keyed sets of handlers and feeds them from two sources: the click source passed
 * in, and key presses seen by a filter on the application. The first handler of a kind switches
 * its source on, and removing the last one switches it off. Both dispatchers walk a copy of their
 * map, so a handler may add or remove monitors while it runs.
 */
#include "adapters/widgets/qt_event_monitors.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

namespace quillet {

QtEventMonitors::QtEventMonitors(OutsideClickSource& outsideClicks)
    : outsideClicks_(outsideClicks) {}

QtEventMonitors::~QtEventMonitors() {
    if (!clickHandlers_.empty()) outsideClicks_.stop();
    // During shutdown the application object may already be gone, and then there is nothing to
    // detach from.
    if (!escapeHandlers_.empty() && QCoreApplication::instance()) {
        QCoreApplication::instance()->removeEventFilter(this);
    }
}

EventMonitors::Token QtEventMonitors::addOutsideClickMonitor(
    std::function<void(const std::optional<Point>&)> handler) {
    const Token token = next_++;
    clickHandlers_.emplace(token, std::move(handler));
    if (!outsideClicks_.running()) {
        outsideClicks_.start([this](const std::optional<Point>& location) { clicked(location); });
    }
    return token;
}

EventMonitors::Token QtEventMonitors::addEscapeMonitor(std::function<bool(WindowId)> handler) {
    const Token token = next_++;
    if (escapeHandlers_.empty()) QCoreApplication::instance()->installEventFilter(this);
    escapeHandlers_.emplace(token, std::move(handler));
    return token;
}

// Both kinds draw tokens from one counter, so a token matches at most one map, and an unknown one
// stops nothing.
void QtEventMonitors::removeMonitor(Token token) {
    if (clickHandlers_.erase(token) && clickHandlers_.empty()) outsideClicks_.stop();
    if (escapeHandlers_.erase(token) && escapeHandlers_.empty()) {
        QCoreApplication::instance()->removeEventFilter(this);
    }
}

void QtEventMonitors::clicked(const std::optional<Point>& location) {
    const auto handlers = clickHandlers_;  // a handler may remove monitors
    for (const auto& [token, handler] : handlers) {
        // If handler 1 removes monitor 2, 2 is skipped in this same round.
        if (clickHandlers_.count(token)) handler(location);
    }
}

bool QtEventMonitors::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape) return false;
    // The key reaches the native window first, then the focused widget; either names the
    // top-level window that receives it.
    WindowId window = 0;
    if (auto* w = qobject_cast<QWindow*>(watched)) {
        window = static_cast<WindowId>(w->winId());
    } else if (auto* widget = qobject_cast<QWidget*>(watched)) {
        window = static_cast<WindowId>(widget->window()->internalWinId());
    } else {
        return false;
    }
    const auto handlers = escapeHandlers_;
    for (const auto& [token, handler] : handlers) {
        // Tokens rise, so the oldest monitor is asked first; the first true consumes the key.
        if (escapeHandlers_.count(token) && handler(window)) return true;
    }
    return false;
}

}  // namespace quillet
