#pragma once
// A shortcut in the form that desktop services exchange triggers in (the freedesktop
// shortcuts form, which the GlobalShortcuts portal takes as a preferred trigger): the held
// modifiers by their xkbcommon names (LOGO, SHIFT, CTRL, ALT), then the key's keysym name,
// joined with "+" ("cmd+shift+o" is LOGO+SHIFT+o).
#include <string>
#include <string_view>

namespace quillet {

// The trigger of a hotkey string as parseHotkeyString reads it (which always yields a key of
// the key table).
std::string shortcutTrigger(std::string_view hotkeyString);

}  // namespace quillet
