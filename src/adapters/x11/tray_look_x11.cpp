/*
 * Works out which colour a tray icon should be painted in and reports when that changes. watch()
 * and the X events seen by the native event filter restart a single-shot timer; when it expires,
 * read() finds the current tray manager, fetches its published colour and samples the panel around
 * the icon. foreground() prefers the published colour and otherwise derives a contrasting one from
 * the sample. Everything goes over Qt's own xcb connection with blocking requests, so the reads
 * are kept out of the event filter and bunched by the timer.
 */
#include "adapters/x11/tray_look_x11.h"

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "adapters/x11/tray_colors_x11.h"
#include "app/tray_contrast.h"

namespace quillet {

namespace {

constexpr int kSettleMs = 250;
// How far around the icon window the panel is read.
constexpr int kRing = 3;

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// Null when there is no application object or Qt runs on another platform; callers test for it
// before making X requests.
xcb_connection_t* connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The tray manager is whichever window owns the tray selection of screen 0. XCB_WINDOW_NONE stands
// both for no owner and for a failed request.
xcb_window_t trayManager(xcb_connection_t* c) {
    const xcb_atom_t selection = atom(c, "_NET_SYSTEM_TRAY_S0");
    if (selection == XCB_ATOM_NONE) return XCB_WINDOW_NONE;
    Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
    return owner ? owner->owner : xcb_atom_t{XCB_WINDOW_NONE};
}

// The pixel format of a window's image: 24 or 32 bits of depth in 32-bit pixels with the
// red, green and blue masks of the window's visual.
struct Format {
    uint32_t red = 0, green = 0, blue = 0;
    bool alpha = false;
};

// Looks up the window's visual in the connection's setup data, because the colour masks are listed
// there and not in the window's attributes. Other depths are refused since ringAround() reads four
// bytes per pixel.
std::optional<Format> formatOf(xcb_connection_t* c, xcb_window_t window, uint8_t depth) {
    Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    if (!attributes || (depth != 24 && depth != 32)) return std::nullopt;
    for (auto screens = xcb_setup_roots_iterator(xcb_get_setup(c)); screens.rem;
         xcb_screen_next(&screens)) {
        for (auto depths = xcb_screen_allowed_depths_iterator(screens.data); depths.rem;
             xcb_depth_next(&depths)) {
            for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem;
                 xcb_visualtype_next(&visuals)) {
                if (visuals.data->visual_id != attributes->visual) continue;
                return Format{visuals.data->red_mask, visuals.data->green_mask,
                              visuals.data->blue_mask, depth == 32};
            }
        }
    }
    return std::nullopt;
}

// Scales one masked channel to 0..255. With mask 0x00FF0000 and pixel 0x00336699 the shift is 16,
// max is 255 and the result is 0x33, or 51. The zero-mask return is needed because the search for
// the lowest set bit would otherwise find none.
uint8_t channel(uint32_t pixel, uint32_t mask) {
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    const uint32_t max = mask >> shift;
    return static_cast<uint8_t>(((pixel & mask) >> shift) * 255 / max);
}

// The panel's pixels in a ring around `icon`, read from the nearest ancestor that extends
// beyond the icon (trays put each icon in a socket window of its own size, or straight into
// the panel). The icon's own rectangle is left out: only what surrounds it counts.
std::vector<Rgb> ringAround(xcb_connection_t* c, xcb_window_t icon) {
    Reply<xcb_get_geometry_reply_t> own(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, icon), nullptr));
    if (!own) return {};
    // The icon's rectangle in the coordinates of the ancestor being looked at.
    int x = 0, y = 0;
    const int w = own->width, h = own->height;
    xcb_window_t window = icon;
    // Each pass moves one window up and re-expresses the icon's position there. An icon at (2, 2)
    // in a socket at (100, 0), without borders, is at (102, 2) in the panel.
    for (int level = 0; level < 8; ++level) {
        Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
        // The climb stops below the root window, so the desktop itself is never sampled as if it
        // were the panel.
        if (!tree || tree->parent == XCB_WINDOW_NONE || tree->parent == tree->root) return {};
        Reply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
        if (!geometry) return {};
        // A window's position is that of its border's outer corner, while its children are placed
        // from inside the border, so the border width is added.
        x += geometry->x + geometry->border_width;
        y += geometry->y + geometry->border_width;
        window = tree->parent;
        Reply<xcb_get_geometry_reply_t> parent(
            xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
        if (!parent) return {};
        // The ring is clipped to the parent, as the server refuses an image request that reaches
        // outside the window. A 24x24 icon at (100, 2) in a panel 28 pixels high gives left 97,
        // top 0, right 127 and bottom 28.
        const int left = std::max(0, x - kRing), top = std::max(0, y - kRing);
        const int right = std::min<int>(parent->width, x + w + kRing);
        const int bottom = std::min<int>(parent->height, y + h + kRing);
        // The icon fills this parent completely, so there is nothing around it to read and the
        // next ancestor is tried.
        if (left == x && top == y && right == x + w && bottom == y + h) continue;  // no margin
        const auto format = formatOf(c, window, parent->depth);
        if (!format) return {};
        Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(
            c,
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, static_cast<int16_t>(left),
                          static_cast<int16_t>(top), static_cast<uint16_t>(right - left),
                          static_cast<uint16_t>(bottom - top), ~0u),
            nullptr));
        // The server refuses the image when, for example, the window is not viewable; the caller
        // then gets an empty ring.
        if (!image) return {};
        const int width = right - left, height = bottom - top;
        const int length = xcb_get_image_data_length(image.get());
        // Guards the four-byte reads below against a server that packs its pixels more tightly.
        if (length < width * height * 4) return {};
        const uint8_t* data = xcb_get_image_data(image.get());
        // Taken from the reply's length rather than from width * 4, so padding at the end of a row
        // is skipped.
        const int stride = length / height;
        std::vector<Rgb> ring;
        for (int row = 0; row < height; ++row) {
            for (int col = 0; col < width; ++col) {
                const int px = left + col, py = top + row;
                if (px >= x && px < x + w && py >= y && py < y + h) continue;
                uint32_t pixel;
                // Copying avoids reading the byte buffer through a uint32_t pointer, with its
                // alignment and aliasing rules.
                std::memcpy(&pixel, data + row * stride + col * 4, 4);
                // A transparent panel shows what the compositor puts behind it, which this
                // image does not hold.
                if (format->alpha && (pixel >> 24) < 0xC0) continue;
                ring.push_back(Rgb{channel(pixel, format->red), channel(pixel, format->green),
                                   channel(pixel, format->blue)});
            }
        }
        return ring;
    }
    return {};
}

}  // namespace

X11TrayLook::X11TrayLook(std::function<void()> changed, QObject* parent)
    : QObject(parent), changed_(std::move(changed)) {
    settle_.setSingleShot(true);
    settle_.setInterval(kSettleMs);
    connect(&settle_, &QTimer::timeout, this, [this] { read(); });
    // The filter is installed only on X11. The destructor removes it regardless, which Qt ignores
    // for a filter that was not installed.
    if (connection()) QCoreApplication::instance()->installNativeEventFilter(this);
}

X11TrayLook::~X11TrayLook() {
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
}

// A null window is ignored and leaves the previously watched icon in place. The first result comes
// only after the settling delay, through the callback.
void X11TrayLook::watch(QWindow* iconWindow) {
    xcb_connection_t* c = connection();
    if (!c || !iconWindow) return;
    icon_ = static_cast<unsigned long>(iconWindow->winId());
    // Reparenting, moves and maps of the icon window come to Qt's connection already (Qt
    // selects them on its windows); the root's property changes too.
    scheduleRead();
}

std::optional<QColor> X11TrayLook::foreground() const {
    if (published_) return published_;
    if (!background_) return std::nullopt;
    const Rgb ink = contrastingForeground(Rgb{static_cast<uint8_t>(background_->red()),
                                              static_cast<uint8_t>(background_->green()),
                                              static_cast<uint8_t>(background_->blue())});
    return QColor(ink.r, ink.g, ink.b);
}

// Starting a running timer restarts it, so a burst of events leads to one read: events at 0, 100
// and 200 ms give a single read at 450 ms.
void X11TrayLook::scheduleRead() { settle_.start(); }

void X11TrayLook::read() {
    xcb_connection_t* c = connection();
    if (!c) return;
    // Taken before any member changes, so that the comparison at the end covers both the published
    // and the sampled colour.
    const auto before = foreground();
    // The tray manager's colours are watched from now on: a tray may change them.
    const xcb_window_t manager = trayManager(c);
    // Events are selected once per manager window. The server keeps event masks per client, so
    // this does not disturb what the tray has selected on its own window.
    if (manager != XCB_WINDOW_NONE && manager != trayManager_) {
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, manager, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c);
    }
    trayManager_ = manager;
    published_ = systemTrayForegroundColor();
    // A sample that yields no colour keeps the last background_, so a panel that is briefly
    // unreadable does not take away a usable foreground. The published colour, in contrast, is
    // replaced on each read, even by nothing.
    if (icon_) {
        if (auto colour = typicalColour(ringAround(c, static_cast<xcb_window_t>(icon_)))) {
            background_ = QColor(colour->r, colour->g, colour->b);
        }
    }
    // A new background that leads to the same foreground does not trigger the callback.
    if (foreground() != before && changed_) changed_();
}

// Only observes: it returns false in every case, so Qt still handles the events. Before watch()
// has set an icon there is nothing to compare with, and events pass straight through.
bool X11TrayLook::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || !icon_) return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    // The mask removes the bit that marks events sent by another client, so those are matched as
    // well.
    switch (event->response_type & 0x7f) {
        // Embedded (reparented), moved or resized in the tray, mapped by it.
        case XCB_REPARENT_NOTIFY:
            if (reinterpret_cast<xcb_reparent_notify_event_t*>(event)->window == icon_)
                scheduleRead();
            break;
        case XCB_CONFIGURE_NOTIFY:
            if (reinterpret_cast<xcb_configure_notify_event_t*>(event)->window == icon_)
                scheduleRead();
            break;
        case XCB_MAP_NOTIFY:
            if (reinterpret_cast<xcb_map_notify_event_t*>(event)->window == icon_) scheduleRead();
            break;
        case XCB_DESTROY_NOTIFY: {
            // The tray went away; a new one embeds the icon again (a reparent).
            auto* e = reinterpret_cast<xcb_destroy_notify_event_t*>(event);
            // Forgetting the window makes the next read() select events again, even if a new tray
            // manager receives the same window id.
            if (e->window == trayManager_) trayManager_ = 0;
            break;
        }
        case XCB_PROPERTY_NOTIFY: {
            auto* e = reinterpret_cast<xcb_property_notify_event_t*>(event);
            xcb_connection_t* c = connection();
            if (!c) break;
            // Looking up an atom is a round trip to the server and property events are frequent,
            // so the three atoms are fetched at the first such event and kept.
            static const xcb_atom_t colours = atom(c, "_NET_SYSTEM_TRAY_COLORS");
            static const xcb_atom_t rootPixmap = atom(c, "_XROOTPMAP_ID");
            static const xcb_atom_t setRootPixmap = atom(c, "ESETROOT_PMAP_ID");
            // The tray colours count only on the tray manager's window, while the two background
            // atoms are accepted from whichever window reports them.
            if ((e->window == trayManager_ && e->atom == colours) || e->atom == rootPixmap ||
                e->atom == setRootPixmap) {
                scheduleRead();
            }
            break;
        }
        default:
            break;
    }
    return false;
}

}  // namespace quillet
