#include "hotkey/shortcut_trigger.h"

#include <utility>

#include "hotkey/hotkey_format.h"

namespace quillet {

std::string shortcutTrigger(std::string_view hotkeyString) {
    const KeyCombination combination = parseHotkeyString(hotkeyString);
    // The key table names letters and digits only, whose keysym names are the same
    // characters: lowercase "o" is the key labelled O, whatever is held with it.
    const std::string key = keyName(combination.keyCode).value_or("o");
    static constexpr std::pair<std::uint64_t, const char*> kModifiers[] = {
        {modifier::command, "LOGO"},
        {modifier::shift, "SHIFT"},
        {modifier::control, "CTRL"},
        {modifier::option, "ALT"},
    };
    std::string trigger;
    for (const auto& [bit, name] : kModifiers) {
        if ((combination.modifiers & bit) == 0) continue;
        trigger += name;
        trigger += '+';
    }
    return trigger + key;
}

}  // namespace quillet
