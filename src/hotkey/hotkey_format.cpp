/*
 * Turns shortcut text into a key code with modifier bits and back, and renders it in two forms for
 * people. Text input is first lowercased and split into pieces, and each piece is looked up in the
 * modifier table, then in the key table. Parsing, canonical writing and the key-name form meet in
 * the key code and flag word, while the symbol form works on the pieces directly. The tables are
 * constant, so the functions share no mutable state and can be called in any order.
 */
#include "hotkey/hotkey_format.h"

#include <vector>

#include "hotkey/text_case.h"

namespace quillet {

// Searched linearly in both directions, so names and codes must each stay unique. Code 0 is a real
// key ("a"), which is why lookups return an optional instead of using zero for "not found".
const std::array<NamedKey, 36> keyMap = {{
    {"a", 0},  {"b", 11}, {"c", 8},  {"d", 2},  {"e", 14}, {"f", 3},  {"g", 5},  {"h", 4},
    {"i", 34}, {"j", 38}, {"k", 40}, {"l", 37}, {"m", 46}, {"n", 45}, {"o", 31}, {"p", 35},
    {"q", 12}, {"r", 15}, {"s", 1},  {"t", 17}, {"u", 32}, {"v", 9},  {"w", 13}, {"x", 7},
    {"y", 16}, {"z", 6},  {"0", 29}, {"1", 18}, {"2", 19}, {"3", 20}, {"4", 21}, {"5", 23},
    {"6", 22}, {"7", 26}, {"8", 28}, {"9", 25},
}};

namespace {

struct ModifierName {
    std::string_view name;
    std::uint64_t bit;
};
// Both synonyms of each modifier; the first of each is the one written.
constexpr ModifierName kModifierNames[] = {
    {"cmd", modifier::command},   {"command", modifier::command}, {"shift", modifier::shift},
    {"ctrl", modifier::control},  {"control", modifier::control}, {"alt", modifier::option},
    {"option", modifier::option},
};

struct ModifierSymbol {
    std::uint64_t bit;
    std::string_view written;
    std::string_view symbol;
    std::string_view keyName;  // as the Linux desktop names the key
};
// In the canonical writing order.
constexpr ModifierSymbol kModifierOrder[] = {
    {modifier::command, "cmd", "\u2318", "Super"},
    {modifier::shift, "shift", "\u21E7", "Shift"},
    {modifier::control, "ctrl", "\u2303", "Ctrl"},
    {modifier::option, "alt", "\u2325", "Alt"},
};

std::optional<std::uint64_t> modifierBit(std::string_view piece) {
    for (const auto& m : kModifierNames)
        if (m.name == piece) return m.bit;
    return std::nullopt;
}

std::optional<std::uint16_t> keyCodeFor(std::string_view name) {
    for (const auto& k : keyMap)
        if (name == k.name) return k.keyCode;
    return std::nullopt;
}

// Lowercases, splits at every "+" and drops empty pieces; nothing else is trimmed.
std::vector<std::string> pieces(std::string_view hotkeyString) {
    const std::string lower = lowercased(hotkeyString);
    std::vector<std::string> result;
    size_t start = 0;
    // With start equal to the size, the last pass finds an empty piece and ends the loop. "cmd++o"
    // gives "cmd" and "o": the empty piece at index 4 is dropped.
    while (start <= lower.size()) {
        size_t end = lower.find('+', start);
        if (end == std::string::npos) end = lower.size();
        if (end > start) result.emplace_back(lower.substr(start, end - start));
        start = end + 1;
    }
    return result;
}

}  // namespace

// Repeated modifiers are harmless because bits are OR-ed, and the last key wins: "shift+a+b" gives
// code 11 with 0x20000. Empty text keeps the default key.
KeyCombination parseHotkeyString(std::string_view hotkeyString) {
    KeyCombination result{kDefaultKeyCode, 0};
    for (const auto& piece : pieces(hotkeyString)) {
        if (auto bit = modifierBit(piece)) {
            result.modifiers |= *bit;
        } else if (auto code = keyCodeFor(piece)) {
            result.keyCode = *code;
        }
    }
    return result;
}

std::optional<std::string> writeHotkeyString(std::uint64_t modifiers, std::uint16_t keyCode) {
    // Looked up before any modifier is written, so an unnamed key yields nothing rather than a
    // dangling "cmd+".
    auto name = keyName(keyCode);
    if (!name) return std::nullopt;
    std::string out;
    for (const auto& m : kModifierOrder) {
        if (modifiers & m.bit) {
            out += m.written;
            out += '+';
        }
    }
    out += *name;
    return out;
}

std::optional<std::string> keyName(std::uint16_t keyCode) {
    for (const auto& k : keyMap)
        if (k.keyCode == keyCode) return std::string(k.name);
    return std::nullopt;
}

// Unknown pieces stay visible here although parsing ignores them: "cmd+f5" shows ⌘F5 but parses as
// cmd with code 31.
std::string displayString(std::string_view hotkeyString) {
    std::string out;
    for (const auto& piece : pieces(hotkeyString)) {
        if (auto bit = modifierBit(piece)) {
            for (const auto& m : kModifierOrder)
                if (m.bit == *bit) out += m.symbol;
        } else {
            out += uppercased(piece);
        }
    }
    return out;
}

std::string keyNamesString(std::string_view hotkeyString) {
    const KeyCombination combination = parseHotkeyString(hotkeyString);
    std::string out;
    for (const auto& m : kModifierOrder) {
        if (combination.modifiers & m.bit) {
            out += m.keyName;
            out += '+';
        }
    }
    const auto key = keyName(combination.keyCode);
    return out + uppercased(key ? *key : "o");
}

}  // namespace quillet
