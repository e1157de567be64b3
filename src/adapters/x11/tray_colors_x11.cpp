/*
 * Finds the window that owns the system tray selection, reads the colour property from it and
 * converts the first three values to an opaque QColor. It borrows Qt's xcb connection and waits
 * for each reply in turn; a step that yields nothing ends the function with no colour.
 */
#include "adapters/x11/tray_colors_x11.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <cstdlib>
#include <memory>
#include <string>

namespace quillet {

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// The 0 asks the server to create the atom when it does not exist yet, so XCB_ATOM_NONE here means
// that the request failed.
xcb_atom_t atom(xcb_connection_t* c, const std::string& name) {
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

}  // namespace

std::optional<QColor> systemTrayForegroundColor() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return std::nullopt;
    // The tray of the default screen: Qt's tray icons live there.
    const xcb_atom_t selection = atom(c, "_NET_SYSTEM_TRAY_S0");
    const xcb_atom_t colors = atom(c, "_NET_SYSTEM_TRAY_COLORS");
    if (selection == XCB_ATOM_NONE || colors == XCB_ATOM_NONE) return std::nullopt;
    Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
    if (!owner || owner->owner == XCB_WINDOW_NONE) return std::nullopt;
    // Twelve cardinals: foreground, error, warning and success colours, 16 bits a channel.
    Reply<xcb_get_property_reply_t> property(xcb_get_property_reply(
        c, xcb_get_property(c, 0, owner->owner, colors, XCB_ATOM_CARDINAL, 0, 12), nullptr));
    // The length is in bytes: three 4-byte cardinals make 12, enough for the red, green and blue
    // read below. A property of another type comes back with no value and fails here too.
    if (!property || property->format != 32 || xcb_get_property_value_length(property.get()) < 12)
        return std::nullopt;
    const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(property.get()));
    // Values above 16 bits are clamped, not truncated: 0x10000 gives 0xFFFF where a plain cast
    // would give 0.
    auto channel = [](uint32_t value) {
        return static_cast<quint16>(value > 0xFFFF ? 0xFFFF : value);
    };
    return QColor(QRgba64::fromRgba64(channel(v[0]), channel(v[1]), channel(v[2]), 0xFFFF));
}

}  // namespace quillet
