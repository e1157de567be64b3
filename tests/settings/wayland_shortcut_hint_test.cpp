/*
 * Checks, as a table of printed string lists, how Quillet's own path joins GNOME's custom key
 * bindings: added last when missing, left alone when already there, and refused with nullopt when
 * the text is no complete list.
 */
#include "adapters/widgets/wayland_shortcut_hint.h"

#include <gtest/gtest.h>

namespace quillet {
namespace {

TEST(WaylandShortcutHint, GnomeBindingListGetsQuilletOnceAndRefusesWhatItCannotRead) {
    const QString ours = QLatin1String(WaylandShortcutHint::kGnomeBindingPath);
    struct Case {
        const char* answer;
        std::optional<QStringList> paths;
    };
    // The first answer is how GVariant prints an empty string array, with its type in front.
    const Case cases[] = {
        {"@as []", QStringList{ours}},
        {"['/a/custom0/']", QStringList{"/a/custom0/", ours}},
        {"['/a/custom0/', '/a/custom1/']", QStringList{"/a/custom0/", "/a/custom1/", ours}},
        {"['/a/custom0/', "
         "'/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/quillet/']",
         QStringList{"/a/custom0/", ours}},
        {"not a list", std::nullopt},
        {"['/a/', ", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        EXPECT_EQ(WaylandShortcutHint::withQuilletBinding(QString::fromUtf8(c.answer)), c.paths);
    }
}

}  // namespace
}  // namespace quillet
