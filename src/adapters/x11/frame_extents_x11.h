#pragma once
#include <QAbstractNativeEventFilter>
#include <QObject>
#include <cstdint>
#include <functional>
#include <map>

#include "adapters/qt/window_frame_events.h"

namespace quillet {

// The window manager's frame announcements on X11: a PropertyNotify of _NET_FRAME_EXTENTS on
// a watched window (Qt selects property changes on its top-level windows), seen on Qt's own
// xcb connection. A watch holds while Qt makes a new native window for the same QWindow (as
// it does after a close). Without an X11 connection (another platform) nothing is ever
// reported.
class FrameExtentsX11 final : public WindowFrameEvents, public QAbstractNativeEventFilter {
  public:
    FrameExtentsX11();
    ~FrameExtentsX11() override;
    FrameExtentsX11(const FrameExtentsX11&) = delete;
    FrameExtentsX11& operator=(const FrameExtentsX11&) = delete;

    void watch(QWindow* window, std::function<void()> changed) override;
    void unwatch(QWindow* window) override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override;

  private:
    std::uint32_t frameExtentsAtom_ = 0;
    std::map<QWindow*, std::function<void()>> watched_;
    QObject context_;  // ends the queued reports with this object
};

}  // namespace quillet
