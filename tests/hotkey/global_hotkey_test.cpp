/*
 * Drives GlobalHotkey through its whole life with fakes in place of the desktop's permission, the
 * keyboard, the clock and the log. A start() asks the trust fake first and then the grab fake,
 * which keeps the callback it is given. press() feeds a key event to that callback and gets the
 * verdict at once, while the action waits in the clock until runPosted(). Refusals are checked in
 * the log lines, the denial count and the ShortcutStatus note.
 */
#include "hotkey/global_hotkey.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "support/recording_log.h"
#include "support/virtual_clock.h"

namespace quillet {
namespace {

// The tests compare log lines whole, so a change of wording in GlobalHotkey has to be made in
// these constants too.
constexpr const char* kNotTrusted =
    "GlobalHotkey: the desktop has not yet allowed Quillet to watch the keyboard";
// The configuration's "cmd" is written "Super" in what the user reads, so "cmd+shift+o" is
// reported as Super+Shift+O.
constexpr const char* kTakenCmdShiftO =
    "GlobalHotkey: the shortcut Super+Shift+O is taken by another program; choose another one "
    "in Quillet's settings";
constexpr const char* kTakenCtrlAltK =
    "GlobalHotkey: the shortcut Ctrl+Alt+K is taken by another program; choose another one in "
    "Quillet's settings";
constexpr const char* kNoKeyGrabs =
    "GlobalHotkey: this session does not let programs grab keys; bind \"quillet --capture\" to a "
    "key in the desktop's keyboard settings";

constexpr std::uint64_t kCmd = modifier::command;
constexpr std::uint64_t kShift = modifier::shift;
constexpr std::uint64_t kCtrl = modifier::control;
constexpr std::uint64_t kAlt = modifier::option;
// Key codes, not characters: the codes configure() must arrive at for the letters o and k.
constexpr std::uint16_t kO = 31;
constexpr std::uint16_t kK = 40;

class FakeTrust final : public AccessibilityTrust {
  public:
    bool isTrusted() override { return trusted; }
    // Counts each request, granted or not, so that tests can tell how often start() asked.
    // isTrusted() leaves the count alone.
    bool isTrustedPromptingUser() override {
        ++prompts;
        return trusted;
    }
    bool trusted = true;
    int prompts = 0;
};

// A grab source whose grabs the test drives by hand, like the system keyboard would.
class FakeGrabs final : public KeyboardGrabSource {
  public:
    // What a test can see of one grab. The fake and the Grab share it, so it can still be read
    // after the listener has destroyed its Grab.
    struct State {
        bool installed = true;
        bool enabled = false;
        std::vector<KeyCombination> watched;
        Callback callback;
    };
    class Grab final : public KeyboardGrab {
      public:
        Grab(FakeGrabs& owner, std::shared_ptr<State> state) : owner_(owner), state_(state) {}
        // Destroying the grab is what uninstalls it; there is no separate call for that.
        // installedCount() relies on this mark, since the state itself stays in the list.
        ~Grab() override {
            state_->installed = false;
            state_->enabled = false;
        }
        void setEnabled(bool enabled) override {
            state_->enabled = enabled;
            ++owner_.enableCalls;
        }
        // The combination is recorded even when it is refused, so watched.back() is the last one
        // asked for, not the last one granted.
        bool watch(KeyCombination combination) override {
            state_->watched.push_back(combination);
            return owner_.refuseWatch == std::nullopt || !(*owner_.refuseWatch == combination);
        }

      private:
        // A reference, so the FakeGrabs must outlive each Grab it hands out.
        FakeGrabs& owner_;
        std::shared_ptr<State> state_;
    };

    std::unique_ptr<KeyboardGrab> createGrab(KeyCombination combination,
                                             Callback callback) override {
        // Counted before the refusal check, so a failed attempt counts as a creation as well.
        ++creations;
        if (refuse || !sessionGrabsKeys) return nullptr;
        auto state = std::make_shared<State>();
        state->watched.push_back(combination);
        state->callback = std::move(callback);
        grabs.push_back(state);
        return std::make_unique<Grab>(*this, state);
    }

    // The newest grab, even if it has been removed since. At least one must have been created, as
    // back() on an empty vector is undefined.
    State& current() { return *grabs.back(); }
    int installedCount() const {
        int n = 0;
        for (auto& t : grabs) n += t->installed;
        return n;
    }
    // A key press as the system delivers it: only to an installed, enabled grab.
    std::optional<GrabVerdict> press(std::uint16_t keyCode, std::uint64_t flags) {
        // An empty result means that the event never reached the callback, which is different from
        // a callback that answered pass.
        if (grabs.empty() || !current().installed || !current().enabled) return std::nullopt;
        return current().callback(GrabEvent{GrabEventType::keyDown, keyCode, flags});
    }

    // Lets the listener tell its two causes apart after a null grab: true means the keys are
    // taken, false that the session grants no grabs at all.
    bool grabsKeys() const override { return sessionGrabsKeys; }

    bool refuse = false;
    bool sessionGrabsKeys = true;
    // Refuses this one combination in watch(), on a grab that already exists. createGrab() ignores
    // it and looks at refuse instead.
    std::optional<KeyCombination> refuseWatch;
    int creations = 0;
    int enableCalls = 0;
    std::vector<std::shared_ptr<State>> grabs;
};

struct GlobalHotkeyTest : ::testing::Test {
    FakeTrust trust;
    FakeGrabs grabs;
    test::VirtualClock clock;
    test::RecordingLog log;
    int actions = 0;
    int denials = 0;
    ShortcutStatus status;
    // Declared last so that it is destroyed first: it uses the fakes, the clock, the log and the
    // status above by reference or pointer, and its grab refers back to grabs.
    std::shared_ptr<GlobalHotkey> hotkey =
        GlobalHotkey::make([this] { ++actions; }, trust, grabs, clock, log, &status);
    void SetUp() override {
        hotkey->setOnPermissionDenied([this] { ++denials; });
    }
};

TEST_F(GlobalHotkeyTest, NewListenerWaitsForCmdShiftOAndIsStopped) {
    EXPECT_FALSE(hotkey->isRunning());
    EXPECT_EQ(hotkey->keyCode(), kO);
    EXPECT_EQ(hotkey->modifiers(), kCmd | kShift);
}

TEST_F(GlobalHotkeyTest, StartAndStopAreIdempotent) {
    hotkey->stop();  // stopped: nothing happens
    EXPECT_EQ(grabs.creations, 0);

    hotkey->configure("ctrl+alt+k");
    hotkey->start();
    ASSERT_TRUE(hotkey->isRunning());
    // front() is the combination passed to createGrab(); later ones, added through watch(), are
    // found at back().
    EXPECT_EQ(grabs.current().watched.front(), (KeyCombination{kK, kCtrl | kAlt}));
    EXPECT_TRUE(grabs.current().enabled);

    hotkey->start();  // running: no second grab, no second trust query
    EXPECT_EQ(grabs.creations, 1);
    EXPECT_EQ(trust.prompts, 1);

    hotkey->stop();
    EXPECT_FALSE(hotkey->isRunning());
    EXPECT_EQ(grabs.installedCount(), 0);
    hotkey->stop();
    EXPECT_EQ(hotkey->keyCode(), kK);  // the configuration survives stop()
    EXPECT_EQ(hotkey->modifiers(), kCtrl | kAlt);
    EXPECT_TRUE(log.lines.empty());

    hotkey->start();  // and a stopped listener starts again
    EXPECT_EQ(grabs.creations, 2);
    EXPECT_EQ(grabs.installedCount(), 1);
}

TEST_F(GlobalHotkeyTest, UntrustedStartReportsEveryTimeUntilTrustIsGranted) {
    trust.trusted = false;
    for (int i = 1; i <= 3; ++i) {
        hotkey->start();
        EXPECT_EQ(denials, i);  // synchronously, before start() returns
        EXPECT_EQ(trust.prompts, i);
        EXPECT_FALSE(hotkey->isRunning());
    }
    // No grab was even tried, so trust has to be settled before the grab source is asked.
    EXPECT_EQ(grabs.creations, 0);
    EXPECT_EQ(log.lines, std::vector<std::string>(3, kNotTrusted));

    trust.trusted = true;
    hotkey->start();
    EXPECT_TRUE(hotkey->isRunning());
    EXPECT_EQ(denials, 3);
}

TEST_F(GlobalHotkeyTest, UntrustedStartWithoutHandlerOnlyLogs) {
    // Made with neither a status nor a denial handler, so start() has to cope with both being
    // absent.
    auto bare = GlobalHotkey::make([] {}, trust, grabs, clock, log);
    trust.trusted = false;
    bare->start();
    EXPECT_EQ(log.lines, std::vector<std::string>{kNotTrusted});
}

TEST_F(GlobalHotkeyTest, RefusedGrabLogsWithoutDenialAndRetriesOnNextStart) {
    std::vector<std::string> announced;
    Subscription watching =
        status.onChange([&announced](const std::string& p) { announced.push_back(p); });
    grabs.refuse = true;
    hotkey->start();
    EXPECT_FALSE(hotkey->isRunning());
    // A refused grab is not a refused permission, so the denial handler must stay silent here.
    EXPECT_EQ(denials, 0);
    EXPECT_EQ(log.lines, std::vector<std::string>{kTakenCmdShiftO});
    EXPECT_EQ(status.problem(), "Super+Shift+O is taken by another program.");

    grabs.refuse = false;
    hotkey->start();
    // Each start() from the stopped state asks for trust again, the failed first one included.
    EXPECT_EQ(trust.prompts, 2);
    EXPECT_TRUE(hotkey->isRunning());
    EXPECT_EQ(status.problem(), "");  // the note goes once the shortcut works
    // Exactly two announcements: the note when the grab fails, and the empty string when it is
    // cleared.
    EXPECT_EQ(announced,
              (std::vector<std::string>{"Super+Shift+O is taken by another program.", ""}));
}

// Each refusal says what really happened: the named keys are held by another program, the
// session gives no program key grabs, or the desktop has not allowed watching the keyboard.
TEST_F(GlobalHotkeyTest, RefusalsNameTheirCauseInTheLogAndTheNote) {
    struct Case {
        const char* name;
        bool trusted;
        bool sessionGrabsKeys;
        const char* hotkey;
        std::string line;
        std::string note;
    };
    const Case cases[] = {
        {"taken", true, true, "ctrl+alt+k", kTakenCtrlAltK,
         "Ctrl+Alt+K is taken by another program."},
        {"no grabs", true, false, "cmd+shift+o", kNoKeyGrabs,
         "This desktop does not let programs grab keys: bind \u201Cquillet --capture\u201D to a "
         "key in its keyboard settings."},
        {"untrusted", false, true, "cmd+shift+o", kNotTrusted,
         "The desktop has not allowed Quillet to watch the keyboard."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.lines.clear();
        trust.trusted = c.trusted;
        // Set for the "taken" case alone. In "no grabs" the null grab comes from sessionGrabsKeys,
        // and in "untrusted" no grab is asked for.
        grabs.refuse = c.trusted && c.sessionGrabsKeys;
        grabs.sessionGrabsKeys = c.sessionGrabsKeys;
        hotkey->configure(c.hotkey);
        hotkey->start();
        EXPECT_FALSE(hotkey->isRunning());
        EXPECT_EQ(log.lines, std::vector<std::string>{c.line});
        EXPECT_EQ(status.problem(), c.note);
        hotkey->stop();  // a shortcut switched off has no problem to show
        EXPECT_EQ(status.problem(), "");
    }
}

TEST_F(GlobalHotkeyTest, MatchesExactlyOverTheFourModifiers) {
    struct Case {
        const char* configured;
        std::uint16_t key;
        std::uint64_t flags;
        bool matches;
    };
    // Command, shift, control and option must match exactly, and other bits are ignored. So kCmd |
    // kShift with capsLock still matches "cmd+shift+o", while the same two with kAlt do not.
    const Case cases[] = {
        {"cmd+shift+o", kO, kCmd | kShift, true},
        {"cmd+shift+o", kO, kCmd | kShift | kAlt, false},  // extra modifier
        {"cmd+shift+o", kO, kCmd, false},                  // missing modifier
        {"cmd+shift+o", kO, kCmd | kShift | modifier::capsLock, true},
        {"cmd+shift+o", kO, kCmd | kShift | modifier::numericPad | 0x800000, true},
        {"cmd+shift+o", kK, kCmd | kShift, false},  // other key
        {"cmd+shift+o", kO, 0, false},
        {"o", kO, 0, true},  // no modifier configured: the bare key
        {"o", kO, modifier::capsLock, true},
        {"o", kO, kShift, false},
        {"o", kO, kCtrl, false},
        {"ctrl+alt+k", kK, kCtrl | kAlt, true},
        {"ctrl+alt+k", kK, kCtrl | kAlt | kCmd, false},
        {"CONTROL+option+K", kK, kCtrl | kAlt, true},
    };
    // Started once, before the loop, so each configure() below changes the shortcut of a running
    // listener.
    hotkey->start();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.configured) + " flags " + std::to_string(c.flags));
        hotkey->configure(c.configured);
        // The count runs on across the cases, so each is checked against its value just before the
        // press.
        const int before = actions;
        const auto verdict = grabs.press(c.key, c.flags);
        // Stops the test if the press was not delivered, since the next line dereferences the
        // optional.
        ASSERT_TRUE(verdict);
        EXPECT_EQ(*verdict, c.matches ? GrabVerdict::consume : GrabVerdict::pass);
        EXPECT_EQ(actions, before);  // never inside the callback
        clock.runPosted();
        EXPECT_EQ(actions, before + (c.matches ? 1 : 0));
    }
}

TEST_F(GlobalHotkeyTest, EachAutoRepeatPostsTheActionAgainAndThePostHoldsTheListener) {
    hotkey->start();
    // A press that was not delivered would give an empty optional, which is not equal to consume,
    // so this checks delivery too.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(grabs.press(kO, kCmd | kShift), GrabVerdict::consume);
    EXPECT_EQ(clock.pending(), 3u);
    EXPECT_EQ(actions, 0);

    std::weak_ptr<GlobalHotkey> weak = hotkey;
    // stop() does not withdraw what is already posted: the three actions still run below, after
    // the stop and after the fixture gave up its pointer.
    hotkey->stop();
    hotkey.reset();
    EXPECT_FALSE(weak.expired());  // held by the posted work
    clock.runPosted();
    EXPECT_EQ(actions, 3);
    EXPECT_TRUE(weak.expired());
}

TEST_F(GlobalHotkeyTest, DisabledNoticeEnablesTheGrabAgain) {
    hotkey->start();
    for (auto type : {GrabEventType::disabledByTimeout, GrabEventType::disabledByUserInput}) {
        grabs.current().enabled = false;  // the system switched it off
        // Calls the callback directly, because press() delivers nothing while the grab is
        // disabled. The event carries the configured keys on purpose, to show that its type
        // decides.
        EXPECT_EQ(grabs.current().callback(GrabEvent{type, kO, kCmd | kShift}), GrabVerdict::pass);
        EXPECT_TRUE(grabs.current().enabled);
    }
    clock.runPosted();
    EXPECT_EQ(actions, 0);  // a notice is not a key press, whatever it carries
    EXPECT_EQ(grabs.creations, 1);
}

TEST_F(GlobalHotkeyTest, ConfigureWhileRunningKeepsTheGrabAndMatchesTheNewShortcut) {
    hotkey->start();
    hotkey->configure("ctrl+alt+k");
    EXPECT_EQ(grabs.creations, 1);
    EXPECT_EQ(grabs.installedCount(), 1);
    // The new combination reached the existing grab through watch(), so it is the last one
    // recorded and no second grab was made.
    EXPECT_EQ(grabs.current().watched.back(), (KeyCombination{kK, kCtrl | kAlt}));
    EXPECT_EQ(grabs.press(kO, kCmd | kShift), GrabVerdict::pass);
    EXPECT_EQ(grabs.press(kK, kCtrl | kAlt), GrabVerdict::consume);
    clock.runPosted();
    EXPECT_EQ(actions, 1);
}

TEST_F(GlobalHotkeyTest, RestartWithAChangedStringListensForTheNewShortcut) {
    hotkey->configure("cmd+shift+o");
    hotkey->start();
    // The owner's order on a change: stop, configure, start.
    hotkey->stop();
    hotkey->configure("ctrl+alt+k");
    hotkey->start();
    EXPECT_EQ(grabs.installedCount(), 1);
    // After the restart current() is a new grab, created with the new shortcut, hence front() here
    // where a change while running shows at back().
    EXPECT_EQ(grabs.current().watched.front(), (KeyCombination{kK, kCtrl | kAlt}));
    EXPECT_EQ(grabs.press(kO, kCmd | kShift), GrabVerdict::pass);
    EXPECT_EQ(grabs.press(kK, kCtrl | kAlt), GrabVerdict::consume);
    clock.runPosted();
    EXPECT_EQ(actions, 1);
}

TEST_F(GlobalHotkeyTest, RefusedCombinationWhileRunningStopsWithTheFailureLine) {
    hotkey->start();
    // Set after start(), so the grab already exists and the refusal comes from watch() inside
    // configure().
    grabs.refuseWatch = KeyCombination{kK, kCtrl | kAlt};
    hotkey->configure("ctrl+alt+k");
    EXPECT_FALSE(hotkey->isRunning());
    EXPECT_EQ(grabs.installedCount(), 0);
    EXPECT_EQ(log.lines, std::vector<std::string>{kTakenCtrlAltK});
    EXPECT_EQ(status.problem(), "Ctrl+Alt+K is taken by another program.");
    // The refused combination stays configured, although the listener has stopped.
    EXPECT_EQ(hotkey->keyCode(), kK);
}

TEST_F(GlobalHotkeyTest, DestroyingARunningListenerRemovesItsGrab) {
    hotkey->start();
    // Nothing has been posted, so the fixture holds the last pointer and reset() destroys the
    // listener without a stop() first.
    hotkey.reset();
    EXPECT_EQ(grabs.installedCount(), 0);
}

TEST_F(GlobalHotkeyTest, FactoryMakesIndependentListeners) {
    GlobalHotkeyFactory factory(trust, grabs, clock, log);
    int fired = 0;
    auto listener = factory.makeListener([&fired] { ++fired; });
    listener->configure("alt+5");
    listener->start();
    // The fixture's own listener was never started, so the newest grab belongs to the factory's
    // listener. The digit 5 must give key code 23.
    EXPECT_EQ(grabs.current().watched.front(), (KeyCombination{23, kAlt}));
    EXPECT_EQ(grabs.press(23, kAlt), GrabVerdict::consume);
    clock.runPosted();
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(actions, 0);
}

}  // namespace
}  // namespace quillet
