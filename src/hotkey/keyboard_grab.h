#pragma once
// The system keyboard as the shortcut listener sees it: a grab that reports key presses on
// the main thread and may consume them.
#include <cstdint>
#include <functional>
#include <memory>

#include "hotkey/hotkey_format.h"

namespace quillet {

enum class GrabEventType {
    keyDown,
    // The system stopped delivering to the grab; it stays off until it is enabled again.
    disabledByTimeout,
    disabledByUserInput,
};

struct GrabEvent {
    GrabEventType type = GrabEventType::keyDown;
    std::uint16_t keyCode = 0;  // virtual key code (key table positions)
    std::uint64_t flags = 0;    // modifier flag word, including bits outside modifier::mask
};

enum class GrabVerdict { pass, consume };

// One installed grab. Destroying it removes it.
class KeyboardGrab {
  public:
    virtual ~KeyboardGrab() = default;
    virtual void setEnabled(bool enabled) = 0;
    // The combination the owner now waits for. A grab that sees every key press ignores it; a
    // grab that must ask the system for specific keys asks again. False when the system
    // refuses the new combination; the grab then watches nothing.
    virtual bool watch(KeyCombination combination) = 0;
};

class KeyboardGrabSource {
  public:
    using Callback = std::function<GrabVerdict(const GrabEvent&)>;
    virtual ~KeyboardGrabSource() = default;
    // Creates a disabled grab whose callback runs on the main thread for each key press
    // (at least each press of `combination`) and for each disabled notice; nothing when the
    // system refuses the grab.
    virtual std::unique_ptr<KeyboardGrab> createGrab(KeyCombination combination,
                                                     Callback callback) = 0;
    // Whether this session lets a program grab keys at all. When it does, a refused grab
    // means that another program holds the combination.
    virtual bool grabsKeys() const { return true; }
};

}  // namespace quillet
