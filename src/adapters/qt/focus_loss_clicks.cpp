/*
 * Turns changes of Qt's focus window into outside clicks: a gain arms hadFocus_, and the next loss
 * reports once.
 */
#include "adapters/qt/focus_loss_clicks.h"

#include <QGuiApplication>
#include <QWindow>

namespace quillet {

FocusLossClicks::~FocusLossClicks() { stop(); }

bool FocusLossClicks::start(Handler onMouseDown) {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app) return false;
    // Drops an earlier connection, so a restart does not deliver each change twice.
    stop();
    handler_ = std::move(onMouseDown);
    hadFocus_ = false;
    connection_ = QObject::connect(app, &QGuiApplication::focusWindowChanged, app,
                                   [this](QWindow* now) { focusMoved(now != nullptr); });
    return true;
}

void FocusLossClicks::stop() {
    if (connection_) QObject::disconnect(connection_);
    connection_ = {};
    handler_ = nullptr;
}

void FocusLossClicks::focusMoved(bool toOwnWindow) {
    if (toOwnWindow) {
        hadFocus_ = true;
        return;
    }
    if (!hadFocus_) return;
    // Cleared before the handler runs, so another loss needs a new gain.
    hadFocus_ = false;
    if (auto h = handler_) h(std::nullopt);  // a copy: the handler may stop the watch
}

}  // namespace quillet
