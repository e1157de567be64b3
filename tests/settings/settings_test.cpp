/*
 * Exercises Settings against a fake store and a fake login item: loading with defaults, writing
 * through on assignment, and the announcements around an assignment. Tests build the two fakes
 * first and pass them to Settings, then judge the outcome by its getters, by the store's values
 * and ordered list of writes, and by the calls the login item recorded. Subscription tests keep
 * the returned tokens in locals, because a subscription lasts only as long as its token. The last
 * test needs no Settings and covers the texts belonging to OutputMode.
 */
#include "settings/settings.h"

#include <gtest/gtest.h>

#include "support/fake_defaults_store.h"
#include "support/fake_login_item.h"

namespace quillet {
namespace {

using test::FakeDefaultsStore;
using test::FakeLoginItem;

TEST(Settings, DefaultsFromAnEmptyStoreWriteNothing) {
    FakeDefaultsStore store;
    FakeLoginItem login;
    Settings s(store, login);
    EXPECT_EQ(s.outputMode(), OutputMode::both);
    EXPECT_TRUE(s.shutterSound());
    EXPECT_TRUE(s.showNotification());
    EXPECT_FALSE(s.launchAtLogin());
    EXPECT_FALSE(s.hotkeyEnabled());
    EXPECT_EQ(s.hotkeyString(), "cmd+shift+o");
    // Reading a default must not persist it: a key stays absent from the store until someone
    // assigns it.
    EXPECT_TRUE(store.writes.empty());
    EXPECT_TRUE(login.calls.empty());
}

TEST(Settings, LoadsStoredValues) {
    struct Case {
        const char* stored;
        OutputMode expected;
    };
    // Matching is exact and case-sensitive: "popup" selects its mode, while "Popup" and "sideways"
    // fall back to both, the mode an empty store gives.
    for (const Case& c :
         {Case{"popup", OutputMode::popupOnly}, Case{"clipboard", OutputMode::clipboardOnly},
          Case{"Popup", OutputMode::both}, Case{"", OutputMode::both},
          Case{"both", OutputMode::both}, Case{"sideways", OutputMode::both}}) {
        FakeDefaultsStore store;
        FakeLoginItem login;
        store.values["outputMode"] = std::string(c.stored);
        EXPECT_EQ(Settings(store, login).outputMode(), c.expected) << c.stored;
    }

    FakeDefaultsStore store;
    FakeLoginItem login;
    // Each value differs from its default, so a load that ignored the store would fail the checks
    // below.
    store.values = {{"shutterSound", false},
                    {"showNotification", false},
                    {"launchAtLogin", true},
                    {"hotkeyEnabled", true},
                    {"hotkeyString", std::string("")}};
    Settings s(store, login);
    EXPECT_FALSE(s.shutterSound());  // a stored false is not overridden by the true default
    EXPECT_FALSE(s.showNotification());
    EXPECT_TRUE(s.launchAtLogin());
    EXPECT_TRUE(s.hotkeyEnabled());
    EXPECT_EQ(s.hotkeyString(), "");   // an empty stored text stays empty
    EXPECT_TRUE(login.calls.empty());  // a stored true does not register at start-up
}

TEST(Settings, EveryAssignmentWritesThroughAlsoUnchangedValues) {
    FakeDefaultsStore store;
    FakeLoginItem login;
    Settings s(store, login);
    s.setOutputMode(OutputMode::popupOnly);
    EXPECT_EQ(std::get<std::string>(store.values["outputMode"]), "popup");
    s.setHotkeyString("cmd+shift+o");
    s.setHotkeyString("cmd+shift+o");
    // One write for the mode plus two for the shortcut text, although that text equals the default
    // and is then repeated: 1 + 2 = 3.
    EXPECT_EQ(store.writes.size(), 3u);
    s.setShutterSound(false);
    s.setShowNotification(false);
    s.setHotkeyEnabled(true);
    s.setLaunchAtLogin(true);
    s.setLaunchAtLogin(true);
    EXPECT_EQ(login.calls, (std::vector<bool>{true, true}));
    // The 3 writes so far, one each for sound, notification and hotkey, and two for launch at
    // login: 3 + 3 + 2 = 8.
    EXPECT_EQ(store.writes.size(), 8u);

    // A second Settings on the same store acts like a restart: it can know the assigned values
    // only from what was written.
    Settings reloaded(store, login);
    EXPECT_EQ(reloaded.outputMode(), OutputMode::popupOnly);
    EXPECT_FALSE(reloaded.shutterSound());
    EXPECT_FALSE(reloaded.showNotification());
    EXPECT_TRUE(reloaded.hotkeyEnabled());
    EXPECT_TRUE(reloaded.launchAtLogin());
}

TEST(Settings, AnnouncesBeforeTheValueIsTaken) {
    FakeDefaultsStore store;
    FakeLoginItem login;
    Settings s(store, login);
    std::vector<std::string> seen;
    std::vector<std::string> readBack;
    int willChange = 0;
    auto whole = s.onWillChange([&] { ++willChange; });
    auto sub = s.onHotkeyString([&](const std::string& v) {
        seen.push_back(v);
        readBack.push_back(s.hotkeyString());
    });
    auto skipping = s.onHotkeyString([&](const std::string& v) { seen.push_back("skip:" + v); },
                                     Delivery::changesOnly);
    s.setHotkeyString("ctrl+alt+5");
    s.setHotkeyString("ctrl+alt+5");
    // The first subscriber gets the current "cmd+shift+o" on subscribing, the changesOnly one gets
    // nothing then. Each of the two assignments reaches both in order of subscription, so 1 + 2 +
    // 2 = 5 entries. changesOnly does not filter out an equal value.
    EXPECT_EQ(seen, (std::vector<std::string>{"cmd+shift+o", "ctrl+alt+5", "skip:ctrl+alt+5",
                                              "ctrl+alt+5", "skip:ctrl+alt+5"}));
    // Inside an announcement the getter lags one assignment behind the argument: the first
    // assignment still reads "cmd+shift+o", the second reads the "ctrl+alt+5" taken by the first.
    EXPECT_EQ(readBack, (std::vector<std::string>{"cmd+shift+o", "cmd+shift+o", "ctrl+alt+5"}));
    EXPECT_EQ(willChange, 2);

    sub.reset();
    skipping.reset();
    s.setHotkeyString("a");
    EXPECT_EQ(seen.size(), 5u);  // a released token ends the subscription
}

TEST(Settings, AnAssignmentDuringTheSameAnnouncementWins) {
    FakeDefaultsStore store;
    FakeLoginItem login;
    Settings s(store, login);
    std::vector<bool> first;
    std::vector<bool> second;
    // This subscriber comes before form, so it hears true first and assigns false from inside the
    // announcement. The nested assignment completes, handing false to both, before the outer one
    // resumes; the outer true is then dropped, neither passed on to form nor written.
    auto denies = s.onHotkeyEnabled(
        [&](const bool& v) {
            first.push_back(v);
            if (v) s.setHotkeyEnabled(false);
        },
        Delivery::changesOnly);
    auto form =
        s.onHotkeyEnabled([&](const bool& v) { second.push_back(v); }, Delivery::changesOnly);
    s.setHotkeyEnabled(true);
    EXPECT_FALSE(s.hotkeyEnabled());
    EXPECT_FALSE(std::get<bool>(store.values["hotkeyEnabled"]));
    EXPECT_EQ(store.writes,
              std::vector<std::string>{"hotkeyEnabled=false"});  // only the inner assignment wrote
    EXPECT_EQ(first, (std::vector<bool>{true, false}));
    EXPECT_EQ(second, (std::vector<bool>{false}));  // never handed the superseded value
}

TEST(OutputModeTest, RawValuesNamesAndOrder) {
    EXPECT_EQ(kAllOutputModes[0], OutputMode::clipboardOnly);
    EXPECT_EQ(kAllOutputModes[2], OutputMode::both);
    EXPECT_EQ(rawValue(OutputMode::popupOnly), "popup");
    EXPECT_EQ(displayName(OutputMode::clipboardOnly), "Clipboard Only");
    EXPECT_EQ(displayName(OutputMode::popupOnly), "Popup Only");
    EXPECT_EQ(displayName(OutputMode::both), "Both");
    EXPECT_EQ(outputModeFromRawValue("clipboard"), OutputMode::clipboardOnly);
    // "Both" is the display name, not the raw value. Unknown text gives nullopt here, whereas
    // Settings turns it into a mode.
    EXPECT_EQ(outputModeFromRawValue("Both"), std::nullopt);
}

}  // namespace
}  // namespace quillet
