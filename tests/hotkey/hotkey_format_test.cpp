/*
 * Checks the text form of a shortcut against its key code and modifier bits, and the key codes
 * against X key codes. The first tests read strings leniently and compare what is shown, what is
 * parsed and what is named for messages. The later ones go the other way, writing canonical
 * strings and reading them back. keyMap is the shared base: its loops run over the whole table, so
 * a new or changed entry is put through the name, write and position checks without a new row.
 */
#include "hotkey/hotkey_format.h"

#include <gtest/gtest.h>

#include <set>

#include "hotkey/key_positions.h"
#include "hotkey/text_case.h"

namespace quillet {
namespace {

constexpr std::uint64_t kCmd = modifier::command;
constexpr std::uint64_t kShift = modifier::shift;
constexpr std::uint64_t kCtrl = modifier::control;
constexpr std::uint64_t kAlt = modifier::option;

// Parsing and display work apart. Parsing falls back to key code 31, the o key, when no piece
// names a known key, while the display just renders the pieces it was given. So "cmd+shift" parses
// with key 31 but shows no O, and "ctrl+alt+space" shows SPACE although the parsed key is o.
TEST(HotkeyFormat, ParsesAndDisplaysLeniently) {
    struct Case {
        const char* text;
        std::uint16_t keyCode;
        std::uint64_t modifiers;
        const char* display;
    };
    const Case cases[] = {
        {"cmd+shift+o", 31, kCmd | kShift, "⌘⇧O"},
        {"CMD+Shift+O", 31, kCmd | kShift, "⌘⇧O"},
        {"command+shift+o", 31, kCmd | kShift, "⌘⇧O"},
        {"shift+cmd+o", 31, kCmd | kShift, "⇧⌘O"},  // display keeps the order of the pieces
        {"cmd++o", 31, kCmd, "⌘O"},
        {"+cmd+o", 31, kCmd, "⌘O"},
        {"cmd+o+", 31, kCmd, "⌘O"},
        {"cmd + o", 31, 0, "CMD  O"},  // spaces stay inside pieces: nothing is known
        {"cmd+shift", 31, kCmd | kShift, "⌘⇧"},
        {"cmd+f5", 31, kCmd, "⌘F5"},
        {"a+b", 11, 0, "AB"},  // the last key name wins
        {"cmd+a+cmd", 0, kCmd, "⌘A⌘"},
        {"command+option+control+shift+9", 25, kCmd | kShift | kCtrl | kAlt, "⌘⌥⌃⇧9"},
        {"ctrl+alt+space", 31, kCtrl | kAlt, "⌃⌥SPACE"},
        {"ctrl+alt+f5", 31, kCtrl | kAlt, "⌃⌥F5"},
        {"cmd+shift+ctrl+alt+z", 6, kCmd | kShift | kCtrl | kAlt, "⌘⇧⌃⌥Z"},
        {"o", 31, 0, "O"},
        {"", 31, 0, ""},
        {"+++", 31, 0, ""},
        {"cmd+é", 31, kCmd, "⌘É"},
        {"ctrl+straße", 31, kCtrl, "⌃STRASSE"},  // full uppercasing
        {"CTRL+\u212A", 40, kCtrl, "⌃K"},        // the Kelvin sign lowercases to k
        {"ctrl+\xff+x", 7, kCtrl, "⌃\xffX"},     // a stray byte is kept, not dropped
    };
    for (const auto& c : cases) {
        // Puts the input string into each failure message, since the expectations below print only
        // codes and bits.
        SCOPED_TRACE(c.text);
        const KeyCombination parsed = parseHotkeyString(c.text);
        EXPECT_EQ(parsed.keyCode, c.keyCode);
        EXPECT_EQ(parsed.modifiers, c.modifiers);
        EXPECT_EQ(displayString(c.text), c.display);
    }
}

// Messages name the keys as Linux keyboards label them, in the canonical order whatever
// order the string had, and only the key that is really grabbed.
TEST(HotkeyFormat, KeyNamesUseLinuxModifierNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"cmd+shift+o", "Super+Shift+O"},
        {"alt+ctrl+shift+cmd+5", "Super+Shift+Ctrl+Alt+5"},
        {"option+k", "Alt+K"},
        {"ctrl+space", "Ctrl+O"},  // an unknown key leaves the default key
        {"z", "Z"},
    };
    for (const auto& [text, names] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(keyNamesString(text), names);
    }
}

// Sets drop duplicates, so 36 distinct codes together with exactly 26 letters and 10 digits as
// names mean one code per key. Two keys sharing a code would leave fewer than 36.
TEST(HotkeyFormat, KeyTableHasExactlyTheLettersAndDigits) {
    std::set<std::uint16_t> codes;
    std::set<std::string> names;
    for (const auto& key : keyMap) {
        codes.insert(key.keyCode);
        names.insert(key.name);
        EXPECT_EQ(keyName(key.keyCode), key.name);
        // An unknown name would silently parse as 31, so comparing the code catches a table name
        // the parser does not know, except for o itself.
        EXPECT_EQ(parseHotkeyString(std::string("ctrl+") + key.name).keyCode, key.keyCode);
    }
    EXPECT_EQ(codes.size(), 36u);
    std::set<std::string> expected;
    for (char c = 'a'; c <= 'z'; ++c) expected.insert(std::string(1, c));
    for (char c = '0'; c <= '9'; ++c) expected.insert(std::string(1, c));
    EXPECT_EQ(names, expected);

    EXPECT_EQ(keyName(31), "o");
    EXPECT_EQ(keyName(29), "0");
    // Codes without an entry give nullopt and not the default key. 0xFFFF is the largest 16-bit
    // value, far beyond the table's codes.
    for (std::uint16_t unnamed : {10, 36, 48, 49, 51, 53, 96, 123, 0xFFFF}) {
        SCOPED_TRACE(unnamed);
        EXPECT_EQ(keyName(unnamed), std::nullopt);
    }
}

TEST(HotkeyFormat, WritesCanonicallyAndReadsBackWhatItWrote) {
    EXPECT_EQ(writeHotkeyString(kAlt | kCmd, 23), "cmd+alt+5");
    EXPECT_EQ(writeHotkeyString(kAlt | kCtrl | kShift | kCmd, 6), "cmd+shift+ctrl+alt+z");
    // Key code 0 is the a key, so zero must not be taken to mean "no key".
    EXPECT_EQ(writeHotkeyString(kShift, 0), "shift+a");
    // Bits outside the mask are not written.
    EXPECT_EQ(writeHotkeyString(kCtrl | modifier::capsLock | modifier::numericPad, 1), "ctrl+s");
    // A key without a name gives no string at all. Writing only "cmd" would read back as Cmd with
    // the default o key, a different shortcut.
    EXPECT_EQ(writeHotkeyString(kCmd, 53), std::nullopt);
    EXPECT_EQ(writeHotkeyString(kCmd, 49), std::nullopt);

    // The step of 0x20000 keeps the low 17 bits zero and counts through the bits above them.
    // Masking removes the counter bits that are no modifier, so a combination may come up more
    // than once, and the first round writes bare key names with no modifier.
    for (std::uint64_t mods = 0; mods <= modifier::mask; mods += 0x20000) {
        for (const auto& key : keyMap) {
            const auto written = writeHotkeyString(mods & modifier::mask, key.keyCode);
            // Must be an ASSERT: the lines below dereference the optional.
            ASSERT_TRUE(written);
            EXPECT_EQ(lowercased(*written), *written);
            // The parentheses around KeyCombination keep the comma inside its braces from
            // splitting the macro's arguments.
            EXPECT_EQ(parseHotkeyString(*written),
                      (KeyCombination{key.keyCode, mods & modifier::mask}))
                << *written;
        }
    }
}

TEST(KeyPositions, MapsEachNamedKeyToItsXKeycodeAndBack) {
    struct Case {
        const char* name;
        std::uint8_t xKeycode;
    };
    // X key code = evdev code + 8 (a = KEY_A 30 = 38; the top row starts at KEY_1 2 = 10).
    const Case cases[] = {{"a", 38}, {"q", 24}, {"z", 52}, {"y", 29}, {"o", 32}, {"m", 58},
                          {"1", 10}, {"5", 14}, {"6", 15}, {"9", 18}, {"0", 19}, {"l", 46}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Goes through the parser so that the table can use key names. A name it did not know
        // would yield the code of o and fail against any X code but 32.
        const auto code = parseHotkeyString(std::string("cmd+") + c.name).keyCode;
        EXPECT_EQ(xKeycodeForKeyCode(code), c.xKeycode);
        EXPECT_EQ(keyCodeForXKeycode(c.xKeycode), code);
    }
    std::set<std::uint8_t> xCodes;
    for (const auto& key : keyMap) {
        const auto x = xKeycodeForKeyCode(key.keyCode);
        ASSERT_TRUE(x) << key.name;
        xCodes.insert(*x);
        EXPECT_EQ(keyCodeForXKeycode(*x), key.keyCode);
    }
    EXPECT_EQ(xCodes.size(), 36u);
    // Escape is not in keyMap, so it cannot be written into a shortcut, yet its position still
    // maps both ways.
    EXPECT_EQ(xKeycodeForKeyCode(kEscapeKeyCode), 9);
    EXPECT_EQ(keyCodeForXKeycode(9), kEscapeKeyCode);
    // 300 does not fit an X key code. Cut to 8 bits it would become 44, the J key (evdev 36 + 8),
    // so the range has to be checked before any narrowing.
    for (std::uint32_t unmapped : {0u, 8u, 36u, 50u, 65u, 133u, 300u})
        EXPECT_EQ(keyCodeForXKeycode(unmapped), std::nullopt) << unmapped;
}

}  // namespace
}  // namespace quillet
