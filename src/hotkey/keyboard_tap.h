#pragma once
// The system keyboard as the shortcut listener sees it: a tap that reports key presses on
// the main thread and may consume them.
#include <cstdint>
#include <functional>
#include <memory>

#include "hotkey/hotkey_format.h"

namespace quillet {

enum class TapEventType {
    keyDown,
    // The system stopped delivering to the tap; it stays off until it is enabled again.
    disabledByTimeout,
    disabledByUserInput,
};

struct TapEvent {
    TapEventType type = TapEventType::keyDown;
    std::uint16_t keyCode = 0;  // virtual key code (key table positions)
    std::uint64_t flags = 0;    // modifier flag word, including bits outside modifier::mask
};

enum class TapVerdict { pass, consume };

// One installed tap. Destroying it removes it.
class KeyboardTap {
  public:
    virtual ~KeyboardTap() = default;
    virtual void setEnabled(bool enabled) = 0;
    // The combination the owner now waits for. A tap that sees every key press ignores it; a
    // tap that must ask the system for specific keys asks again. False when the system
    // refuses the new combination; the tap then watches nothing.
    virtual bool watch(KeyCombination combination) = 0;
};

class KeyboardTapSource {
  public:
    using Callback = std::function<TapVerdict(const TapEvent&)>;
    virtual ~KeyboardTapSource() = default;
    // Creates a disabled tap whose callback runs on the main thread for each key press
    // (at least each press of `combination`) and for each disabled notice; nothing when the
    // system refuses the tap.
    virtual std::unique_ptr<KeyboardTap> createTap(KeyCombination combination,
                                                   Callback callback) = 0;
};

}  // namespace quillet
