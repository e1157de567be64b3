#include "hotkey/shortcut_trigger.h"

#include <gtest/gtest.h>

namespace quillet {
namespace {

TEST(ShortcutTrigger, ModifiersByXkbNameInCanonicalOrderThenTheKeysym) {
    struct Case {
        const char* hotkey;
        const char* trigger;
    };
    const Case cases[] = {
        {"cmd+shift+o", "LOGO+SHIFT+o"},
        {"shift+cmd+o", "LOGO+SHIFT+o"},  // the order of the string does not matter
        {"ctrl+alt+t", "CTRL+ALT+t"},
        {"alt+ctrl+shift+cmd+9", "LOGO+SHIFT+CTRL+ALT+9"},
        {"CMD+Shift+Q", "LOGO+SHIFT+q"},  // keysyms of letters are lowercase
        {"option+0", "ALT+0"},
        {"z", "z"},
        {"cmd+shift", "LOGO+SHIFT+o"},  // no key named: the default key, as the grab has it
        {"cmd+f5+space", "LOGO+o"},     // names outside the key table are ignored
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hotkey);
        EXPECT_EQ(shortcutTrigger(c.hotkey), c.trigger);
    }
}

}  // namespace
}  // namespace quillet
