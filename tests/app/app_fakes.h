/*
 * Lets tests run the real application delegate with no desktop behind it. Shell owns the fakes,
 * hands them to the delegate in launch() and keeps them reachable, so a test can set answers
 * beforehand, play user input through stored callbacks and read the effects afterwards. Work that
 * the real ports finish later is either posted to the virtual clock's queue or parked until the
 * test releases it, so nothing happens between two steps unless the test asks for it.
 */
#pragma once
// Fakes of every port the application shell reaches; each writes what happens to one journal
// so tests can check order as well as effect.
#include <memory>
#include <string>
#include <vector>

#include "app/app_delegate.h"
#include "support/fake_defaults_store.h"
#include "support/fake_login_item.h"
#include "support/recording_log.h"
#include "support/virtual_clock.h"

namespace quillet::test {

using Journal = std::vector<std::string>;

class FakeButton final : public StatusButton {
  public:
    StatusImage image() const override { return image_; }
    void setImage(const StatusImage& i) override { image_ = i; }
    std::string toolTip() const override { return toolTip_; }
    void setToolTip(const std::string& t) override { toolTip_ = t; }
    // Empty while the icon comes from a file, so tests read "" as the resting icon.
    std::string symbol() const { return image_.symbol; }

  private:
    StatusImage image_;
    std::string toolTip_;
};

// Keeps the click handler so that a test can click by calling `click` with a kind. Each context
// menu is appended, which shows whether a new one was built; the main menu is replaced.
class FakeStatusBar final : public StatusBar {
  public:
    StatusButton* createItem(std::function<void(ClickKind)> onClick) override {
        click = std::move(onClick);
        return hasButton ? &button : nullptr;
    }
    void popUpContextMenu(std::vector<MenuEntry> entries) override {
        menus.push_back(std::move(entries));
    }
    void installMainMenu(std::vector<MenuEntry> entries) override { mainMenu = std::move(entries); }

    // Set before launch(): when false, createItem() returns null but still stores the handler.
    bool hasButton = true;
    FakeButton button;
    std::function<void(ClickKind)> click;
    std::vector<std::vector<MenuEntry>> menus;
    std::vector<MenuEntry> mainMenu;
};

struct FakeClipboard final : Clipboard {
    explicit FakeClipboard(Journal& j) : journal(j) {}
    void setText(const std::string& t) override {
        text = t;
        journal.push_back("clipboard:" + t);
    }
    // Answers at once with `answer`, or, without one, when the test calls settle.
    void whenSettled(std::function<void(bool)> done) override {
        if (answer) {
            done(*answer);
        } else {
            pending.push_back(std::move(done));
        }
    }
    void settle(bool held) {
        // The list is emptied before the callbacks run, so one that calls whenSettled again adds
        // to a new list and not to the one being looped over.
        for (auto& done : std::exchange(pending, {})) done(held);
    }
    Journal& journal;
    std::string text;
    // Reset it to park callbacks until settle(); true or false is what whenSettled passes on at
    // once.
    std::optional<bool> answer = true;
    std::vector<std::function<void(bool)>> pending;
};

struct FakeSound final : SoundOutput {
    explicit FakeSound(Journal& j) : journal(j) {}
    bool fileExists(const std::string&) override { return true; }
    bool playFile(const std::string& path) override {
        // Journals the file name alone: "/a/b.oga" gives "sound:b.oga". Without a slash, rfind
        // gives npos, which plus one wraps to 0, and the whole path stays.
        journal.push_back("sound:" + path.substr(path.rfind('/') + 1));
        return true;
    }
    void beep() override { journal.push_back("beep"); }
    Journal& journal;
};

// The quiet check and the request can disagree on purpose. grantOnRequest makes both say yes from
// the request on; answerGranted alone makes request() say yes while preflight() keeps returning
// `granted` unchanged.
struct FakePermission final : ScreenCapturePermission {
    bool preflight() override { return granted; }
    bool request() override {
        ++requests;
        if (grantOnRequest) granted = true;
        return answerGranted || grantOnRequest;
    }
    bool refused() override { return refusedNow; }
    bool granted = true;
    bool refusedNow = false;
    bool grantOnRequest = false;
    bool answerGranted = false;  // says granted without the check following
    int requests = 0;
};

// Counts quiet queries and prompting ones apart, so tests can tell whether the user would have
// seen a dialog.
struct FakeTrust final : AccessibilityTrust {
    bool isTrusted() override {
        ++queries;
        return trusted;
    }
    bool isTrustedPromptingUser() override {
        ++prompts;
        return trusted;
    }
    bool trusted = true;
    int queries = 0;
    int prompts = 0;
};

// Records calls; start() asks the trust port with its prompt, as the real listener does.
struct FakeListener final : HotkeyListener {
    FakeListener(Journal& j, FakeTrust& t, std::function<void()> a)
        : journal(j), trust(t), action(std::move(a)) {}
    void setOnPermissionDenied(std::function<void()> cb) override { denied = std::move(cb); }
    void configure(const std::string& s) override { journal.push_back("configure:" + s); }
    void start() override {
        journal.push_back("start");
        // The call is journaled before this check, so a repeated start shows in the journal but
        // does not prompt again.
        if (running) return;
        if (!trust.isTrustedPromptingUser()) {
            // `running` is still false when the callback runs, and the callback may well call
            // stop() on this same listener.
            if (denied) denied();
            return;
        }
        running = true;
    }
    void stop() override {
        journal.push_back("stop");
        running = false;
    }
    Journal& journal;
    FakeTrust& trust;
    std::function<void()> action;
    std::function<void()> denied;
    bool running = false;
};

// Shares the listener with the delegate, so a test can fire its action or read `running`. Only the
// latest one is kept.
struct FakeHotkeys final : HotkeyListenerFactory {
    FakeHotkeys(Journal& j, FakeTrust& t) : journal(j), trust(t) {}
    std::shared_ptr<HotkeyListener> makeListener(std::function<void()> action) override {
        last = std::make_shared<FakeListener>(journal, trust, std::move(action));
        return last;
    }
    Journal& journal;
    FakeTrust& trust;
    std::shared_ptr<FakeListener> last;
};

struct FakeSelection final : RegionSelection {
    explicit FakeSelection(Journal& j) : journal(j) {}
    void show(Completion c) override {
        journal.push_back("selection shown");
        completion = std::move(c);
    }
    // Delivers once and lets go of itself, as the real selector does.
    void finish(std::optional<Rect> r) {
        // retainSelf may be the last owner, so `keep` holds the object alive until the completion
        // has returned. The completion is moved out first, so that whatever it captured is
        // released when this call ends.
        auto keep = retainSelf;
        retainSelf.reset();
        auto c = std::move(completion);
        c(r);
    }
    Journal& journal;
    Completion completion;
};

// Holds the selections weakly, so that tests can see when the last real owner lets go. last()
// needs at least one selection made, and gives null once that one is gone.
struct FakeSelections final : RegionSelectionFactory {
    explicit FakeSelections(Journal& j) : journal(j) {}
    std::shared_ptr<RegionSelection> makeSelection() override {
        auto s = std::make_shared<FakeSelection>(journal);
        made.push_back(s);
        return s;
    }
    std::shared_ptr<FakeSelection> last() { return made.back().lock(); }
    Journal& journal;
    std::vector<std::weak_ptr<FakeSelection>> made;
};

struct FakeCapture final : ScreenCapturing {
    explicit FakeCapture(Journal& j) : journal(j) {}
    std::optional<Image> capture(const Rect& r) override {
        journal.push_back("capture:" + toString(r));
        // The attempt is journaled even when it yields no image.
        if (!hasImage) return std::nullopt;
        Image img;
        img.width = static_cast<int>(r.width());
        img.height = static_cast<int>(r.height());
        // Four bytes per pixel, all 255: an image of 2 by 3 takes 24 bytes.
        img.rgba.assign(size_t(img.width) * size_t(img.height) * 4, 255);
        return img;
    }
    Journal& journal;
    bool hasImage = true;
};

// Answers on the main queue with the result the test set, as a real recognizer would.
struct FakeRecognizer final : TextRecognizing {
    FakeRecognizer(Journal& j, MainQueue& q) : journal(j), queue(q) {}
    void recognize(Image, Completion c) override {
        journal.push_back("recognize");
        // A held recognition reaches the queue only through deliverHeld(), so running the queue
        // alone does not end it.
        if (hold) {
            pending.push_back(std::move(c));
            return;
        }
        // `result` is copied now, so a change made after this call does not alter the answer
        // already posted.
        queue.post([c = std::move(c), r = result] { c(r); });
    }
    void cancel() override {
        journal.push_back("cancel recognition");
        // Held completions are dropped without being called. An answer already posted to the queue
        // is not withdrawn.
        pending.clear();
    }
    // Ends the oldest recognition still held.
    void deliverHeld() {
        // Needs a held recognition. The answer carries `result` as it is now, not as it was when
        // the recognition began, and arrives when the queue next runs.
        auto c = std::move(pending.front());
        pending.erase(pending.begin());
        queue.post([c = std::move(c), r = result] { c(r); });
    }
    bool hold = false;  // keep recognitions running until deliverHeld()
    std::vector<Completion> pending;
    Journal& journal;
    MainQueue& queue;
    OCRResult result = std::string("Hello\nWorld");
};

struct FakePopup final : ResultDisplay {
    explicit FakePopup(Journal& j) : journal(j) {}
    void show(const std::string& text, const Rect& near) override {
        journal.push_back("popup:" + text + "@" + toString(near));
    }
    Journal& journal;
};

struct FakeSettingsWindow final : SettingsWindowOpener {
    explicit FakeSettingsWindow(Journal& j) : journal(j) {}
    void show(Updater* u) override {
        journal.push_back(u ? "settings shown with updater" : "settings shown");
    }
    void orderOutIfExists() override { journal.push_back("settings ordered out"); }
    Journal& journal;
};

struct FakeUpdater final : Updater {
    explicit FakeUpdater(Journal& j) : journal(j) {}
    std::string start() override {
        journal.push_back("updater started");
        // A text that is not empty stands for a failed start.
        return "no feed";
    }
    void checkForUpdates() override { journal.push_back("update check"); }
    Journal& journal;
};

// Key grabs the shell asks for; `press` plays a key press into every enabled grab.
struct FakeKeyGrabs final : KeyboardGrabSource {
    // Enters itself in the owner's list on creation and leaves it on destruction, so `live` shows
    // which grabs exist at the moment. The owner must outlive its grabs.
    struct Grab final : KeyboardGrab {
        Grab(FakeKeyGrabs& o, KeyCombination c, Callback cb)
            : owner(o), combination(c), callback(std::move(cb)) {
            owner.live.push_back(this);
        }
        ~Grab() override { std::erase(owner.live, this); }
        void setEnabled(bool on) override { enabled = on; }
        bool watch(KeyCombination c) override {
            combination = c;
            return true;
        }
        FakeKeyGrabs& owner;
        KeyCombination combination;
        Callback callback;
        // A new grab is off: press() skips it until setEnabled(true).
        bool enabled = false;
    };
    std::unique_ptr<KeyboardGrab> createGrab(KeyCombination c, Callback cb) override {
        return std::make_unique<Grab>(*this, c, std::move(cb));
    }
    // The verdicts of the enabled grabs.
    std::vector<GrabVerdict> press(std::uint16_t keyCode, std::uint64_t flags = 0) {
        std::vector<GrabVerdict> verdicts;
        // Loops over a copy, because a callback that makes or destroys a grab changes `live`
        // during the loop.
        for (Grab* g : std::vector<Grab*>(live))
            if (g->enabled)
                verdicts.push_back(g->callback(GrabEvent{GrabEventType::keyDown, keyCode, flags}));
        return verdicts;
    }
    std::vector<Grab*> live;
};

struct FakeApplication final : Application {
    void terminate() override { ++terminated; }
    int terminated = 0;
};

// The whole shell over fakes.
struct Shell {
    // Declared first because the fakes below keep references to it. Members are destroyed in
    // reverse order, so the delegate, declared last, lets go of its share before the settings and
    // ports it refers to are gone.
    Journal journal;
    VirtualClock clock;
    RecordingLog log;
    FakeDefaultsStore defaults;
    FakeLoginItem login;
    std::unique_ptr<Settings> settings;
    FakeStatusBar statusBar;
    FakeClipboard clipboard{journal};
    FakeSound sound{journal};
    FakePermission permission;
    FakeTrust trust;
    FakeHotkeys hotkeys{journal, trust};
    FakeSelections selections{journal};
    FakeCapture capture{journal};
    FakeRecognizer recognizer{journal, clock};
    FakePopup popup{journal};
    FakeSettingsWindow settingsWindow{journal};
    FakeUpdater updater{journal};
    FakeApplication application;
    FakeKeyGrabs keyGrabs;
    std::shared_ptr<AppDelegate> delegate;

    // Loads the settings from `defaults` as they are now and launches the delegate.
    void launch(std::optional<std::string> iconPath = "/bundle/menubar_icon.png") {
        // Settings are built here and not with the Shell, so values put in `defaults` earlier
        // count as already stored.
        settings = std::make_unique<Settings>(defaults, login);
        delegate = AppDelegate::make(AppServices{clock, log, *settings, statusBar, clipboard, sound,
                                                 permission, trust, hotkeys, selections, capture,
                                                 recognizer, popup, settingsWindow, updater,
                                                 application, std::move(iconPath), &keyGrabs});
        delegate->applicationDidFinishLaunching();
    }
    // Valid only after launch() has made a listener.
    FakeListener& listener() { return *hotkeys.last; }
    // Selections still on screen when a test ends let go of themselves.
    ~Shell() {
        // An unfinished selection owns itself through retainSelf, and without this reset it would
        // never be freed.
        for (auto& weak : selections.made)
            if (auto s = weak.lock()) s->retainSelf.reset();
    }
    std::string symbol() const { return statusBar.button.symbol(); }
};

}  // namespace quillet::test
