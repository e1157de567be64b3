/*
 * Runs a private xcb connection beside Qt's and turns raw button presses on it into calls of one
 * handler from Qt's event loop. The first start() opens the connection and later runs reuse it;
 * stop() drops the handler, deselects the events and silences the notifier. When the socket
 * becomes readable, drain() empties the event queue and hands left and right presses to pressed(),
 * which asks the server where the pointer is and skips this program's windows. A failure is final:
 * the connection is closed and later starts return false.
 */
#include "adapters/x11/outside_click_watcher_x11.h"

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <QGuiApplication>
#include <QScreen>
#include <QSocketNotifier>
#include <QWindow>
#include <cstdlib>
#include <string>
#include <vector>

#include "adapters/qt/qt_coordinates.h"

namespace quillet {

struct OutsideClickWatcherX11::Impl {
    Log& log;
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = XCB_NONE;
    // Extension events share one response type, so drain() needs this opcode to tell XInput events
    // from those of other extensions.
    std::uint8_t xinputOpcode = 0;
    std::unique_ptr<QSocketNotifier> notifier;
    OutsideClickSource::Handler handler;
    bool failed = false;  // the display cannot be watched; reported once

    explicit Impl(Log& l) : log(l) {}
    ~Impl() {
        // The notifier watches the connection's socket, so it goes before the disconnect closes
        // that descriptor.
        notifier.reset();
        if (connection) xcb_disconnect(connection);
    }

    bool fail(const std::string& why) {
        if (!failed) log.write("ResultPopup: cannot watch clicks in other windows: " + why);
        failed = true;
        if (connection) xcb_disconnect(connection);
        connection = nullptr;
        return false;
    }

    bool connect() {
        if (connection) return true;
        if (failed) return false;
        int screenNumber = 0;
        // xcb_connect returns a non-null object even on failure, so the error check detects a
        // missing display and fail() still has to disconnect the object.
        connection = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(connection)) return fail("no X display");
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
        // For display :0.1 screenNumber is 1, so one step reaches its screen.
        for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
        if (!it.rem) return fail("no X screen");
        root = it.data->root;

        // xcb caches this reply in the connection and keeps ownership, so it is not freed, unlike
        // the version reply below.
        const xcb_query_extension_reply_t* ext = xcb_get_extension_data(connection, &xcb_input_id);
        if (!ext || !ext->present) return fail("the X server has no XInput extension");
        xinputOpcode = ext->major_opcode;
        // Raw events reach root-window clients even during other clients' grabs from 2.1 on.
        xcb_input_xi_query_version_reply_t* version = xcb_input_xi_query_version_reply(
            connection, xcb_input_xi_query_version(connection, 2, 2), nullptr);
        const bool ok = version && version->major_version >= 2;
        std::free(version);
        if (!ok) return fail("the X server has no XInput 2");

        notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection),
                                                     QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(),
                         [this] { drain(); });
        notifier->setEnabled(false);
        return true;
    }

    void select(bool on) {
        // The request expects the mask words directly behind the header, so one struct holds both;
        // mask_len counts 4-byte words. A zero mask deselects the events.
        struct {
            xcb_input_event_mask_t head;
            std::uint32_t mask;
        } mask{};
        mask.head.deviceid = XCB_INPUT_DEVICE_ALL_MASTER;
        mask.head.mask_len = 1;
        mask.mask = on ? XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS : 0;
        xcb_input_xi_select_events(connection, root, 1, &mask.head);
        xcb_flush(connection);
    }

    // Windows under the pointer from the top-level one down, and the pointer in pixels.
    std::vector<xcb_window_t> windowsUnderPointer(int& x, int& y) {
        std::vector<xcb_window_t> chain;
        xcb_window_t window = root;
        // Each query names the child of `window` that holds the pointer, so the walk goes one
        // level down per round trip until there is no child. The limit of 16 bounds the number of
        // round trips, and a missing reply ends the walk with the chain found so far.
        for (int depth = 0; depth < 16 && window != XCB_NONE; ++depth) {
            xcb_query_pointer_reply_t* reply =
                xcb_query_pointer_reply(connection, xcb_query_pointer(connection, window), nullptr);
            if (!reply) break;
            if (window == root) {
                x = reply->root_x;
                y = reply->root_y;
            }
            window = reply->child;
            std::free(reply);
            if (window != XCB_NONE) chain.push_back(window);
        }
        return chain;
    }

    // The whole chain is compared because a window manager may wrap a window in its own frame,
    // which puts this program's window below the top level. Testing handle() first keeps winId()
    // from creating a native window for a QWindow that has none.
    static bool isOwnWindow(const std::vector<xcb_window_t>& chain) {
        for (const QWindow* w : QGuiApplication::allWindows()) {
            if (!w->isVisible() || !w->handle()) continue;
            const auto id = static_cast<xcb_window_t>(w->winId());
            for (xcb_window_t c : chain) {
                if (c == id) return true;
            }
        }
        return false;
    }

    void pressed() {
        int x = 0;
        int y = 0;
        const std::vector<xcb_window_t> chain = windowsUnderPointer(x, y);
        if (isOwnWindow(chain)) return;  // this program's own click
        const QScreen* primary = QGuiApplication::primaryScreen();
        // Pixels become device-independent units here: at ratio 2, pixel (100, 40) gives (50.25,
        // 20.25).
        const double ratio = primary ? primary->devicePixelRatio() : 1.0;
        // The centre of the pixel under the pointer, so that a click on a window's first or
        // last row or column lies inside that window's frame.
        const Point location = toGlobal(QRectF((x + 0.5) / ratio, (y + 0.5) / ratio, 0, 0)).origin;
        if (auto h = handler) h(location);  // a copy: the handler may stop the watch
    }

    // One readiness signal can stand for several events, and waiting for the pointer replies in
    // pressed() can queue more without a new signal, so the loop polls until the queue is empty.
    // Presses still queued after the handler stops the watch are discarded.
    void drain() {
        while (connection) {
            xcb_generic_event_t* event = xcb_poll_for_event(connection);
            if (!event) break;
            const bool generic = (event->response_type & 0x7F) == XCB_GE_GENERIC;
            auto* ge = reinterpret_cast<xcb_ge_generic_event_t*>(event);
            if (generic && ge->extension == xinputOpcode &&
                ge->event_type == XCB_INPUT_RAW_BUTTON_PRESS) {
                auto* raw = reinterpret_cast<xcb_input_raw_button_press_event_t*>(event);
                // Left (1) and right (3) buttons; the wheel and the middle button do not count.
                if ((raw->detail == 1 || raw->detail == 3) && handler) pressed();
            }
            std::free(event);
        }
        // xcb_poll_for_event returns null both for an empty queue and for a broken connection;
        // this check separates them. Clearing the handler makes running() false.
        if (connection && xcb_connection_has_error(connection)) {
            fail("the connection to the X display broke");
            handler = nullptr;
        }
    }
};

OutsideClickWatcherX11::OutsideClickWatcherX11(Log& log) : impl_(std::make_unique<Impl>(log)) {}

OutsideClickWatcherX11::~OutsideClickWatcherX11() { stop(); }

bool OutsideClickWatcherX11::start(Handler onMouseDown) {
    if (!impl_->connect()) return false;
    impl_->handler = std::move(onMouseDown);
    impl_->select(true);
    impl_->notifier->setEnabled(true);
    return true;
}

void OutsideClickWatcherX11::stop() {
    // Without a handler nothing is selected, and before the first successful start the notifier
    // does not exist, so this return also covers the destructor of an unused watcher.
    if (!impl_->handler) return;
    impl_->handler = nullptr;
    if (impl_->connection) {
        impl_->select(false);
        impl_->notifier->setEnabled(false);
    }
}

bool OutsideClickWatcherX11::running() const { return impl_->handler != nullptr; }

}  // namespace quillet
