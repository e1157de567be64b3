#pragma once
// The text form of a shortcut ("cmd+shift+o"), its modifier flag bits and the table of the
// 36 named keys. Reading is lenient and never fails; writing is canonical and lowercase.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillet {

// Modifier flag word bits. Every other bit of a flag word (Caps Lock, Num Lock and the rest)
// never takes part in reading, writing or matching a shortcut.
namespace modifier {
inline constexpr std::uint64_t command = 0x100000;  // Super on X11
inline constexpr std::uint64_t shift = 0x20000;
inline constexpr std::uint64_t control = 0x40000;
inline constexpr std::uint64_t option = 0x80000;  // Alt on X11
inline constexpr std::uint64_t mask = command | shift | control | option;
// Flags outside the mask that key events carry; shortcuts ignore them.
inline constexpr std::uint64_t capsLock = 0x10000;
inline constexpr std::uint64_t numericPad = 0x200000;
}  // namespace modifier

// Virtual key codes name physical key positions of a US keyboard, not characters.
inline constexpr std::uint16_t kDefaultKeyCode = 31;  // "o"
inline constexpr std::uint16_t kEscapeKeyCode = 53;

// A key position and the modifier bits (only bits of modifier::mask) held with it.
struct KeyCombination {
    std::uint16_t keyCode = kDefaultKeyCode;
    std::uint64_t modifiers = 0;
    friend bool operator==(const KeyCombination&, const KeyCombination&) = default;
};

struct NamedKey {
    const char* name;
    std::uint16_t keyCode;
};
// The 36 named keys: lowercase letters and digits. No other key has a name.
extern const std::array<NamedKey, 36> keyMap;

// Reads a hotkey string: starts from key code 31 without modifiers; each known modifier
// name sets its bit, each key name replaces the key, anything else is ignored.
KeyCombination parseHotkeyString(std::string_view hotkeyString);

// Writes the canonical form ("cmd", "shift", "ctrl", "alt", then the key name, joined with
// "+"), or nothing when the key has no name.
std::optional<std::string> writeHotkeyString(std::uint64_t modifiers, std::uint16_t keyCode);

// The name of a key code from the key table, or nothing.
std::optional<std::string> keyName(std::uint16_t keyCode);

// The symbol form shown to the user: modifiers as ⌘ ⇧ ⌃ ⌥, every other piece uppercased,
// in the order of the pieces, joined with nothing between them ("cmd+shift+o" is ⌘⇧O).
std::string displayString(std::string_view hotkeyString);

// The form Linux desktops print in messages and keyboard settings: modifiers by their key
// names (Super, Shift, Ctrl, Alt) in the canonical order, then the key uppercased, joined
// with "+" ("cmd+shift+o" is Super+Shift+O).
std::string keyNamesString(std::string_view hotkeyString);

}  // namespace quillet
