/*
 * Drives the application delegate over fake ports and checks what launching, shortcut settings and
 * tray clicks set off. Stored settings and trust are set before launch(), which reads them. Tests
 * then clear the shared journal, so that it holds just what the next step causes, and compare it
 * as an ordered list. Delays run on a virtual clock.
 */
#include <gtest/gtest.h>

#include "app_fakes.h"

namespace quillet {
namespace {

using test::Journal;
using test::Shell;

TEST(AppLaunch, BuildsTheTrayIconAndMenus) {
    Shell shell;
    shell.launch();
    EXPECT_EQ(shell.statusBar.button.image(), StatusImage::file("/bundle/menubar_icon.png"));
    EXPECT_EQ(shell.statusBar.button.toolTip(),
              "Left-click to capture text \u00B7 Right-click for menu");
    ASSERT_FALSE(shell.statusBar.mainMenu.empty());
    EXPECT_EQ(shell.statusBar.mainMenu[0].title, "Quit Quillet");
    EXPECT_EQ(shell.statusBar.mainMenu[0].shortcut, "Ctrl+Q");
    shell.statusBar.mainMenu[0].action();
    EXPECT_EQ(shell.application.terminated, 1);

    // Without an icon path the button falls back to a named symbol.
    Shell noIcon;
    noIcon.launch(std::nullopt);
    EXPECT_EQ(noIcon.statusBar.button.image(), StatusImage::named("text.viewfinder", "Quillet"));
}

// With the shortcut on and trust given, the delegate asks once quietly, and the listener's own
// start() then makes the one prompting call. Without trust the listener is not started, so no
// prompt appears at launch.
TEST(AppLaunch, ConfiguresTheShortcutOnceAndStartsItOnlyWhenEnabledAndTrusted) {
    struct Case {
        bool enabled;
        bool trusted;
        Journal expected;
        int trustQueries;
        int prompts;
    };
    const Case cases[] = {
        {false, true, {"configure:cmd+shift+o"}, 0, 0},  // trust is not even asked
        {true, true, {"configure:cmd+shift+o", "start"}, 1, 1},
        {true, false, {"configure:cmd+shift+o"}, 1, 0},  // no prompt, setting stays on
    };
    for (const Case& c : cases) {
        Shell shell;
        shell.defaults.values["hotkeyEnabled"] = c.enabled;
        shell.trust.trusted = c.trusted;
        shell.launch();
        EXPECT_EQ(shell.journal, c.expected);
        EXPECT_EQ(shell.trust.queries, c.trustQueries);
        EXPECT_EQ(shell.trust.prompts, c.prompts);
        EXPECT_EQ(shell.settings->hotkeyEnabled(), c.enabled);
        // Launching reads the settings but must write none back, even when missing trust keeps the
        // shortcut from starting.
        EXPECT_TRUE(shell.defaults.writes.empty());
    }
}

// A change made while the shortcut is on restarts the listener in a fixed order: stop, configure,
// start. The stop comes first even when nothing was running.
TEST(AppLaunch, FollowsLaterChangesOfTheShortcutSettings) {
    Shell shell;
    shell.launch();
    shell.journal.clear();

    shell.settings->setHotkeyString("ctrl+alt+5");  // off: the listener is not touched
    EXPECT_TRUE(shell.journal.empty());

    shell.settings->setHotkeyEnabled(true);  // configured from the text stored now
    EXPECT_EQ(shell.journal, (Journal{"stop", "configure:ctrl+alt+5", "start"}));
    EXPECT_TRUE(shell.listener().running);

    shell.journal.clear();
    shell.settings->setHotkeyString("ctrl+alt+5");  // same text: restarted all the same
    EXPECT_EQ(shell.journal, (Journal{"stop", "configure:ctrl+alt+5", "start"}));

    shell.journal.clear();
    shell.settings->setHotkeyEnabled(false);
    EXPECT_EQ(shell.journal, (Journal{"stop"}));
    EXPECT_FALSE(shell.listener().running);
}

// Switching on calls start(), whose prompt is refused; the denial callback then turns the stored
// setting off, and that change stops the listener, so "stop" is the last entry.
TEST(AppLaunch, ADeniedPermissionSwitchesTheShortcutOff) {
    Shell shell;
    shell.trust.trusted = false;
    shell.launch();
    shell.journal.clear();
    shell.settings->setHotkeyEnabled(true);
    EXPECT_EQ(shell.trust.prompts, 1);
    EXPECT_FALSE(shell.settings->hotkeyEnabled());
    EXPECT_FALSE(std::get<bool>(shell.defaults.values["hotkeyEnabled"]));
    EXPECT_FALSE(shell.listener().running);
    EXPECT_EQ(shell.journal.back(), "stop");
}

// The fake updater's start() returns an error text, which must not reach the log.
TEST(AppLaunch, StartsTheUpdaterAfterFiveSeconds) {
    Shell shell;
    shell.launch();
    shell.journal.clear();
    shell.clock.advance(4.99);
    EXPECT_TRUE(shell.journal.empty());
    shell.delegate->checkForUpdates();  // a user's check in the first seconds still goes through
    shell.clock.advance(0.01);
    EXPECT_EQ(shell.journal, (Journal{"update check", "updater started"}));
    EXPECT_TRUE(shell.log.lines.empty());  // a failed start is dropped silently
}

TEST(AppLaunch, TheShortcutActionStartsACapture) {
    Shell shell;
    shell.launch();
    shell.journal.clear();
    shell.listener().action();
    EXPECT_EQ(shell.journal, (Journal{"selection shown"}));
}

TEST(TrayIcon, LeftClickCapturesRightClickBuildsAFreshMenu) {
    Shell shell;
    shell.launch();
    shell.journal.clear();
    shell.statusBar.click(ClickKind::leftUp);
    EXPECT_EQ(shell.journal, (Journal{"selection shown"}));
    EXPECT_TRUE(shell.statusBar.menus.empty());
    // While a selection is open, a further request keeps it and makes no new one, so the menu's
    // capture entry below would journal nothing.
    shell.selections.last()->finish(std::nullopt);  // Esc: the menu may capture again

    shell.statusBar.click(ClickKind::rightUp);
    shell.statusBar.click(ClickKind::rightUp);
    ASSERT_EQ(shell.statusBar.menus.size(), 2u);
    const auto& menu = shell.statusBar.menus[1];
    std::vector<std::string> titles;
    // Separators have neither title nor shortcut and show as "|". They sit at 1 and 4, so the
    // actions below use 0, 2, 3 and 5.
    for (const auto& e : menu) titles.push_back(e.title + "|" + e.shortcut);
    EXPECT_EQ(titles,
              (std::vector<std::string>{"Capture Text|", "|", "Settings\u2026|Ctrl+,",
                                        "Check for Updates\u2026|", "|", "Quit Quillet|Ctrl+Q"}));
    shell.journal.clear();
    menu[0].action();
    menu[2].action();
    menu[3].action();
    EXPECT_EQ(shell.journal,
              (Journal{"selection shown", "settings shown with updater", "update check"}));
    menu[5].action();
    EXPECT_EQ(shell.application.terminated, 1);
}

// createItem() returns null here, yet the click callback is kept and can still be called. The
// failed recognition would be logged if there were a button.
TEST(TrayIcon, WithoutAButtonNothingFlashesAndNothingIsLogged) {
    Shell shell;
    shell.statusBar.hasButton = false;
    shell.launch();
    shell.recognizer.result = OCRError::noText();
    shell.delegate->startCapture();
    shell.selections.last()->finish(Rect(0, 0, 50, 50));
    shell.clock.runPosted();
    EXPECT_TRUE(shell.log.lines.empty());
    shell.statusBar.click(ClickKind::rightUp);
    EXPECT_TRUE(shell.statusBar.menus.empty());
}

}  // namespace
}  // namespace quillet
