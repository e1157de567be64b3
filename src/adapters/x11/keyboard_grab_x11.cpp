#include "adapters/x11/keyboard_grab_x11.h"

#include <QtGui/qguiapplication_platform.h>
#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>
#include <vector>

#include "hotkey/key_positions.h"

namespace quillet {

namespace {

constexpr xcb_keysym_t kNumLock = 0xff7f;
// XKB event kinds (xcb's xkb.h does not compile as C++): a new keyboard, a new key map.
constexpr std::uint8_t kXkbNewKeyboardNotify = 0;
constexpr std::uint8_t kXkbMapNotify = 1;
constexpr xcb_keysym_t kSuperL = 0xffeb;
constexpr xcb_keysym_t kSuperR = 0xffec;
constexpr xcb_keysym_t kAltL = 0xffe9;
constexpr xcb_keysym_t kAltR = 0xffea;

// The X modifier bit that the Super, Alt and Num Lock keys each set: the keyboard's modifier
// map decides (the left key first), with the usual assignment when a key is missing from it.
struct ModifierMasks {
    std::uint16_t super = XCB_MOD_MASK_4;
    std::uint16_t alt = XCB_MOD_MASK_1;
    std::uint16_t numLock = XCB_MOD_MASK_2;
    friend bool operator==(const ModifierMasks&, const ModifierMasks&) = default;
};

ModifierMasks readModifierMasks(xcb_connection_t* connection) {
    // For Super_L, Super_R, Alt_L, Alt_R and Num_Lock: the first Mod1..Mod5 bit it sets.
    const xcb_keysym_t wanted[5] = {kSuperL, kSuperR, kAltL, kAltR, kNumLock};
    std::uint16_t found[5] = {0, 0, 0, 0, 0};
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection);
    auto* reply =
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr);
    if (symbols && reply) {
        const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(reply);
        const int perModifier = reply->keycodes_per_modifier;
        // Shift, Lock and Control (0..2) are fixed; only Mod1..Mod5 are looked up.
        for (int mod = 3; mod < 8; ++mod) {
            for (int k = 0; k < perModifier; ++k) {
                const xcb_keycode_t keycode = keycodes[mod * perModifier + k];
                if (keycode == 0) continue;
                for (int column = 0; column < 4; ++column) {
                    const xcb_keysym_t sym = xcb_key_symbols_get_keysym(symbols, keycode, column);
                    for (int w = 0; w < 5; ++w)
                        if (sym == wanted[w] && found[w] == 0)
                            found[w] = static_cast<std::uint16_t>(1u << mod);
                }
            }
        }
    }
    std::free(reply);
    if (symbols) xcb_key_symbols_free(symbols);
    ModifierMasks masks;
    if (const auto super = found[0] ? found[0] : found[1]) masks.super = super;
    if (const auto alt = found[2] ? found[2] : found[3]) masks.alt = alt;
    if (found[4]) masks.numLock = found[4];
    return masks;
}

class X11KeyboardGrab final : public KeyboardGrab, public QAbstractNativeEventFilter {
  public:
    X11KeyboardGrab(xcb_connection_t* connection, KeyCombination combination,
                    KeyboardGrabSource::Callback callback, Log& log)
        : connection_(connection),
          combination_(combination),
          callback_(std::move(callback)),
          log_(log) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        static constexpr char kXkb[] = "XKEYBOARD";
        auto* xkb = xcb_query_extension_reply(
            connection_, xcb_query_extension(connection_, sizeof kXkb - 1, kXkb), nullptr);
        if (xkb && xkb->present) xkbEvent_ = xkb->first_event;
        std::free(xkb);
    }

    // Once the application object is gone, so is Qt's connection, and the server has
    // released the grabs with it.
    ~X11KeyboardGrab() override {
        if (!QCoreApplication::instance()) return;
        if (filtering_) QCoreApplication::instance()->removeNativeEventFilter(this);
        ungrab();
    }

    // Grabs every lock combination of the combination; false, with nothing grabbed, when
    // the server refuses one of them.
    bool grab() {
        if (grabbed_) return true;
        const auto keycode = xKeycodeForKeyCode(combination_.keyCode);
        if (!keycode) return false;
        masks_ = readModifierMasks(connection_);
        std::uint16_t base = 0;
        if (combination_.modifiers & modifier::command) base |= masks_.super;
        if (combination_.modifiers & modifier::shift) base |= XCB_MOD_MASK_SHIFT;
        if (combination_.modifiers & modifier::control) base |= XCB_MOD_MASK_CONTROL;
        if (combination_.modifiers & modifier::option) base |= masks_.alt;

        std::vector<std::uint16_t> states;
        for (std::uint16_t locks :
             {std::uint16_t{0}, std::uint16_t{XCB_MOD_MASK_LOCK}, masks_.numLock,
              static_cast<std::uint16_t>(XCB_MOD_MASK_LOCK | masks_.numLock)}) {
            const auto state = static_cast<std::uint16_t>(base | locks);
            bool seen = false;
            for (auto s : states) seen |= (s == state);
            if (!seen) states.push_back(state);
        }
        std::vector<xcb_void_cookie_t> cookies;
        for (auto state : states)
            cookies.push_back(xcb_grab_key_checked(connection_, 0, root_, state, *keycode,
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        bool refused = false;
        for (auto cookie : cookies) {
            if (xcb_generic_error_t* error = xcb_request_check(connection_, cookie)) {
                refused = true;
                std::free(error);
            }
        }
        keycode_ = *keycode;
        grabbedStates_ = states;
        grabbed_ = true;
        if (refused) {
            // Ungrabbing only ever releases this client's own grabs, so releasing every
            // state also undoes the ones that succeeded and leaves the other client's alone.
            ungrab();
            return false;
        }
        return true;
    }

    void startFiltering() {
        QCoreApplication::instance()->installNativeEventFilter(this);
        filtering_ = true;
    }

    void setEnabled(bool enabled) override {
        if (enabled && !grabbed_ && !grab()) {
            log_.write(
                "GlobalHotkey: The X server refused the shortcut's key grab; another program "
                "holds the combination");
        }
        if (!enabled) ungrab();
        delivering_ = enabled && grabbed_;
    }

    bool watch(KeyCombination combination) override {
        if (combination == combination_) return true;
        combination_ = combination;
        if (!grabbed_) return true;
        ungrab();
        if (grab()) return true;
        delivering_ = false;
        return false;
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        const std::uint8_t type = event->response_type & 0x7f;
        if (type == XCB_KEY_PRESS) {
            auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
            if (key->event != root_ || !delivering_) return false;
            const auto keyCode = keyCodeForXKeycode(key->detail);
            if (!keyCode) return false;
            const GrabEvent grabEvent{GrabEventType::keyDown, *keyCode, flagsFrom(key->state)};
            return callback_(grabEvent) == GrabVerdict::consume;
        }
        if (type == XCB_KEY_RELEASE) {
            // The release of a grabbed press comes to the grab window too; it is ours.
            return reinterpret_cast<xcb_key_release_event_t*>(event)->event == root_ && grabbed_;
        }
        if (type == XCB_MAPPING_NOTIFY) {
            auto* mapping = reinterpret_cast<xcb_mapping_notify_event_t*>(event);
            if (mapping->request != XCB_MAPPING_POINTER) keyboardChanged();
            return false;
        }
        if (xkbEvent_ && type == xkbEvent_) {
            // All XKB events share one code; the kind is the second byte.
            const std::uint8_t xkbType = reinterpret_cast<std::uint8_t*>(event)[1];
            if (xkbType == kXkbNewKeyboardNotify || xkbType == kXkbMapNotify) keyboardChanged();
        }
        return false;
    }

  private:
    std::uint64_t flagsFrom(std::uint16_t state) const {
        std::uint64_t flags = 0;
        if (state & masks_.super) flags |= modifier::command;
        if (state & XCB_MOD_MASK_SHIFT) flags |= modifier::shift;
        if (state & XCB_MOD_MASK_CONTROL) flags |= modifier::control;
        if (state & masks_.alt) flags |= modifier::option;
        if (state & XCB_MOD_MASK_LOCK) flags |= modifier::capsLock;
        return flags;
    }

    // A new keyboard or modifier map may move Super, Alt or Num Lock to other modifier
    // bits, which leaves the grab on stale states. The grab is released and the owner told
    // that the grab went off; enabling it again grabs with the new map.
    void keyboardChanged() {
        if (!grabbed_) return;
        if (readModifierMasks(connection_) == masks_) return;
        ungrab();
        delivering_ = false;
        callback_(GrabEvent{GrabEventType::disabledByUserInput, 0, 0});
    }

    void ungrab() {
        if (!grabbed_) return;
        for (auto state : grabbedStates_) xcb_ungrab_key(connection_, keycode_, root_, state);
        xcb_flush(connection_);
        grabbedStates_.clear();
        grabbed_ = false;
    }

    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
    std::uint8_t xkbEvent_ = 0;
    KeyCombination combination_;
    KeyboardGrabSource::Callback callback_;
    Log& log_;
    ModifierMasks masks_;
    xcb_keycode_t keycode_ = 0;
    std::vector<std::uint16_t> grabbedStates_;
    bool grabbed_ = false;
    bool delivering_ = false;
    bool filtering_ = false;
};

}  // namespace

bool X11KeyboardGrabSource::grabsKeys() const {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 && x11->connection();
}

std::unique_ptr<KeyboardGrab> X11KeyboardGrabSource::createGrab(KeyCombination combination,
                                                                Callback callback) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return nullptr;
    auto grab =
        std::make_unique<X11KeyboardGrab>(connection, combination, std::move(callback), log_);
    if (!grab->grab()) return nullptr;
    grab->startFiltering();
    return grab;
}

}  // namespace quillet
