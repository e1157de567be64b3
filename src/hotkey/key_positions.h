#pragma once
// The fixed correspondence between the virtual key codes of the key table (US keyboard
// positions) and X11 key codes. X key codes are the kernel's evdev codes plus 8 and name
// physical positions too, so a shortcut means the same key whatever the keyboard layout.
#include <cstdint>
#include <optional>

namespace quillet {

// The X key code at the position of a named key (or Escape), or nothing.
std::optional<std::uint8_t> xKeycodeForKeyCode(std::uint16_t keyCode);
// The virtual key code of an X key code, or nothing for a position outside the table.
std::optional<std::uint16_t> keyCodeForXKeycode(std::uint32_t xKeycode);

}  // namespace quillet
