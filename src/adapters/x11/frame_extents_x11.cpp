#include "adapters/x11/frame_extents_x11.h"

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>
#include <cstdlib>

namespace quillet {

namespace {

xcb_connection_t* qtConnection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

}  // namespace

FrameExtentsX11::FrameExtentsX11() {
    xcb_connection_t* connection = qtConnection();
    if (!connection) return;
    constexpr const char kName[] = "_NET_FRAME_EXTENTS";
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, sizeof kName - 1, kName), nullptr);
    if (!reply) return;
    frameExtentsAtom_ = reply->atom;
    std::free(reply);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

FrameExtentsX11::~FrameExtentsX11() {
    if (frameExtentsAtom_ && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

void FrameExtentsX11::watch(QWindow* window, std::function<void()> changed) {
    if (!window || !frameExtentsAtom_) return;
    // A window destroyed without an unwatch is forgotten with it.
    if (!watched_.count(window))
        QObject::connect(window, &QObject::destroyed, &context_,
                         [this, window] { watched_.erase(window); });
    watched_[window] = std::move(changed);
}

void FrameExtentsX11::unwatch(QWindow* window) { watched_.erase(window); }

bool FrameExtentsX11::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || watched_.empty()) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return false;
    const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
    if (notify->atom != frameExtentsAtom_) return false;
    for (const auto& entry : watched_) {
        QWindow* window = entry.first;
        // handle(): only a window that has a native one now; winId() would make one.
        if (!window->handle() || window->winId() != notify->window) continue;
        // Qt reads the new margins when it handles this event, after the filters: the
        // watcher hears of it from the event loop, once that has happened. The call may end
        // the watch, so it runs on a copy.
        QTimer::singleShot(0, &context_, [this, window] {
            const auto found = watched_.find(window);
            if (found == watched_.end() || !found->second) return;
            const std::function<void()> changed = found->second;
            changed();
        });
        break;
    }
    return false;
}

}  // namespace quillet
