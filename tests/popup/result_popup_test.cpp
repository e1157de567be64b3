/*
 * Checks the life of the result popup without a window system: showing, placing, copying, resizing
 * and dismissing. The fixture hands ResultPopup fakes for the clipboard, panels, event monitors
 * and screens, with a fake store and a clock that moves only when a test advances it. Control goes
 * both ways: the popup creates panels and registers handlers through the fakes, and the tests then
 * call those handlers as the user or the window manager would. Coordinates grow upwards, so a
 * panel below a capture has the smaller y.
 */
#include "popup/result_popup.h"

#include <gtest/gtest.h>

#include "support/fake_defaults_store.h"

#include <map>
#include <memory>
#include <vector>

#include "settings/settings.h"
#include "support/virtual_clock.h"

namespace quillet {
namespace {

class RecordingClipboard final : public Clipboard {
  public:
    std::vector<std::string> texts;
    // Texts are kept in call order, so an empty list proves that nothing was copied and a list of
    // one that nothing was copied twice.
    void setText(const std::string& text) override { texts.push_back(text); }
};

// A panel whose outer frame adds a title bar of 22 points to its content area.
class FakePanel final : public PopupPanel {
  public:
    double titleBar = 22;
    FakePanel(PanelContent c, PanelCallbacks cb, WindowId id, int& alive)
        : content(std::move(c)), callbacks(std::move(cb)), id(id), alive(alive) {
        size = content.contentSize;
        editedText = content.text;
        // Counts live panels in the factory's counter; the destructor takes the count back, so the
        // factory must outlive its panels.
        ++alive;
    }
    ~FakePanel() override { --alive; }
    Size frameSize() override { return {size.width, size.height + titleBar}; }
    Rect frame() override { return Rect(origin, frameSize()); }
    Size contentSize() override { return size; }
    void moveTo(const Point& o) override { origin = o; }
    void showAndActivate() override { visible = true; }
    void hide() override { visible = false; }
    WindowId windowId() override { return id; }
    void setCopyButtonTitle(const std::string& title) override { buttonTitle = title; }

    void userResizes(Size s) {
        // The new size is set before the callback, because the callback carries no size and its
        // receiver has to ask the panel for it.
        size = s;
        if (callbacks.resized) callbacks.resized();
    }
    // Called without a check, unlike resized: an empty std::function would throw here, so a test
    // that clicks needs a panel with this callback set.
    void userClicksCopy() { callbacks.copyClicked(); }

    PanelContent content;
    PanelCallbacks callbacks;
    WindowId id;
    int& alive;
    Size size;
    Point origin;
    bool visible = false;
    std::string editedText;
    std::string buttonTitle = kCopyTitle;
};

class FakePanels final : public PopupPanelFactory {
  public:
    int alive = 0;
    double titleBar = 22;
    // Weak pointers, so a test can see through expired() that the popup let go of a panel.
    std::vector<std::weak_ptr<FakePanel>> made;
    std::shared_ptr<PopupPanel> createPanel(const PanelContent& c, PanelCallbacks cb) override {
        // Window ids start at 100 and rise by one for each panel made, so the first panel of a
        // test has id 100.
        auto p = std::make_shared<FakePanel>(c, std::move(cb), 100 + made.size(), alive);
        // Set before the panel is handed out, so the popup's first measurement for placing already
        // includes this title bar.
        p->titleBar = titleBar;
        made.push_back(p);
        return p;
    }
    // Needs at least one panel made, since back() on an empty vector is undefined. The result is
    // null once the newest panel has been released.
    std::shared_ptr<FakePanel> last() { return made.back().lock(); }
};

class FakeMonitors final : public EventMonitors {
  public:
    std::map<Token, std::function<void(const std::optional<Point>&)>> clicks;
    std::map<Token, std::function<bool(WindowId)>> escapes;
    Token next = 1;
    Token addOutsideClickMonitor(std::function<void(const std::optional<Point>&)> h) override {
        // Both kinds of monitor draw tokens from the same counter, so a token is found in one map
        // at most and removeMonitor can erase it from both without harm.
        clicks[next] = std::move(h);
        return next++;
    }
    Token addEscapeMonitor(std::function<bool(WindowId)> h) override {
        escapes[next] = std::move(h);
        return next++;
    }
    void removeMonitor(Token t) override {
        clicks.erase(t);
        escapes.erase(t);
    }
    void clickElsewhere(std::optional<Point> p) {
        // Works on a copy, because a handler that dismisses the popup removes its monitors;
        // erasing from the map being walked would invalidate the loop and destroy the function
        // while it runs.
        auto copy = clicks;
        for (auto& [t, h] : copy) h(p);
    }
    bool escape(WindowId w) {
        auto copy = escapes;
        bool swallowed = false;
        // The handler stands before the ||, so it is called even when an earlier one has already
        // swallowed the key.
        for (auto& [t, h] : copy) swallowed = h(w) || swallowed;
        return swallowed;
    }
};

class FakeScreens final : public ScreenFrames {
  public:
    std::optional<Rect> main;
    std::vector<Rect> all;
    std::optional<Rect> mainVisibleFrame() override { return main; }
    std::vector<Rect> visibleFrames() override { return all; }
};

class ResultPopupTest : public ::testing::Test {
  protected:
    ResultPopupTest() {
        screens.main = Rect(0, 0, 1920, 1050);
        screens.all = {*screens.main};
        popup = ResultPopup::create(clock, defaults, clipboard, panels, monitors, screens);
    }
    test::VirtualClock clock;
    test::FakeDefaultsStore defaults;
    RecordingClipboard clipboard;
    FakePanels panels;
    FakeMonitors monitors;
    FakeScreens screens;
    // Declared last and so released first, while the fakes given to create still exist.
    std::shared_ptr<ResultPopup> popup;
};

TEST_F(ResultPopupTest, ShowsTheTextUnderTheCaptureWithTheStoredSize) {
    defaults.values[keys::resultPopupSize] = std::string("{500, 400}");
    popup->show("hello", Rect(100, 700, 200, 50));
    auto panel = panels.last();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->content.contentSize, Size(500, 400));
    EXPECT_EQ(panel->content.title, "Quillet \u2014 Recognized Text");
    EXPECT_EQ(panel->content.text, "hello");
    EXPECT_FALSE(panel->content.rightToLeft);
    EXPECT_TRUE(panel->visible);
    // Left edge at the middle of the capture, top edge (title bar included) 8 points below.
    EXPECT_EQ(panel->origin, Point(200, 700 - 8 - 422));
    EXPECT_TRUE(defaults.writes.empty());  // nothing is stored until the user resizes
}

TEST_F(ResultPopupTest, RightToLeftTextGetsARightToLeftPanel) {
    // The leading space and newline carry no direction; the first letters are Arabic, and the
    // Latin word after them must not turn the panel back.
    popup->show(" \n\u0645\u0631\u062D\u0628\u0627 hello", Rect(100, 700, 200, 50));
    EXPECT_TRUE(panels.last()->content.rightToLeft);
}

TEST_F(ResultPopupTest, StaysOnTheScreenOfTheCaptureThenTheMainThenTheFirstThenAFallback) {
    // Several screens: the panel stays on the screen that shows the capture, not the main one.
    screens.main = Rect(0, 0, 1920, 1050);
    screens.all = {*screens.main, Rect(1920, 0, 1280, 1024)};
    // The middle is 2500 + 200 = 2700. The frame is 240 + 22 = 262 high, so the origin lies at 500
    // - 8 - 262 = 230.
    popup->show("a", Rect(2500, 500, 400, 100));
    EXPECT_EQ(panels.last()->origin, Point(2700, 500 - 262 - 8));
    popup->show("near the right edge", Rect(3000, 500, 190, 100));
    EXPECT_EQ(panels.last()->origin, Point(3200 - 360, 230));

    // Across the boundary: the screen with the larger part of it; a tie goes to the first.
    popup->show("mostly right", Rect(1800, 500, 400, 100));
    EXPECT_EQ(panels.last()->origin, Point(2000, 230));
    popup->show("mostly left", Rect(1500, 500, 500, 100));
    EXPECT_EQ(panels.last()->origin, Point(1920 - 360, 230));
    popup->show("even", Rect(1820, 500, 200, 100));
    EXPECT_EQ(panels.last()->origin, Point(1920 - 360, 230));

    // A capture on no screen: the main screen's frame limits it, else the first screen's.
    popup->show("off screen", Rect(5000, 500, 100, 100));
    EXPECT_EQ(panels.last()->origin, Point(1920 - 360, 230));
    screens.main.reset();
    screens.all = {Rect(1920, 0, 1280, 1024), Rect(0, 0, 1920, 1050)};
    popup->show("b", Rect(5000, 500, 400, 100));
    EXPECT_EQ(panels.last()->origin, Point(3200 - 360, 230));

    screens.all.clear();
    // With no screen at all a frame 800 wide with its bottom at 0 limits the panel: the middle,
    // 750, is cut to 440, and 10 - 270 = -260 is raised to 0.
    popup->show("c", Rect(700, 10, 100, 20));
    EXPECT_EQ(panels.last()->origin, Point(800 - 360, 0));
}

TEST_F(ResultPopupTest, ASecondResultReplacesTheFirst) {
    popup->show("first", Rect(100, 700, 200, 50));
    // The weak pointer is taken straight from the list; last() would return a strong one, and
    // keeping that would stop the first panel from expiring.
    auto first = panels.made.back();
    popup->show("second", Rect(100, 700, 200, 50));
    EXPECT_TRUE(first.expired());  // hidden and released before the new one is shown
    EXPECT_EQ(panels.alive, 1);
    EXPECT_EQ(monitors.clicks.size(), 1u);
    EXPECT_EQ(monitors.escapes.size(), 1u);
    popup->installDismissMonitors();  // installing again never makes a second pair
    EXPECT_EQ(monitors.clicks.size(), 1u);
    EXPECT_EQ(monitors.escapes.size(), 1u);
}

TEST_F(ResultPopupTest, OutsideClickDismissesAndAClickOverThePanelDoesNot) {
    popup->show("text", Rect(100, 700, 200, 50));
    auto panel = panels.last();
    // The panel lies at (200, 430) and is 360 by 262, so the frame reaches to x 560 and y 692.
    // Clicks at 559.5 are inside, a click at 560 is not.
    const Rect f = panel->frame();
    monitors.clickElsewhere(Point{f.midX(), f.midY()});
    monitors.clickElsewhere(Point{f.minX(), f.minY()});  // left and bottom edges are inside
    monitors.clickElsewhere(Point{f.maxX() - 0.5, f.maxY() - 0.5});
    EXPECT_TRUE(popup->hasPanel());
    EXPECT_TRUE(panel->visible);

    monitors.clickElsewhere(Point{f.maxX(), f.midY()});  // the right edge lies outside
    EXPECT_FALSE(popup->hasPanel());
    EXPECT_FALSE(popup->hasMonitors());
    EXPECT_FALSE(panel->visible);
    EXPECT_TRUE(monitors.clicks.empty() && monitors.escapes.empty());
}

// A click known only to lie in another program (it took the keyboard focus) dismisses too,
// also a panel its close button has hidden.
TEST_F(ResultPopupTest, AClickWithoutAPlaceDismisses) {
    // The second round also shows that the same popup can be shown again after a dismissal.
    for (const bool closedFirst : {false, true}) {
        SCOPED_TRACE(closedFirst ? "hidden by its close button" : "shown");
        popup->show("text", Rect(100, 700, 200, 50));
        auto panel = panels.last();
        if (closedFirst) panel->hide();
        monitors.clickElsewhere(std::nullopt);
        EXPECT_FALSE(popup->hasPanel());
        EXPECT_FALSE(popup->hasMonitors());
        EXPECT_FALSE(panel->visible);
    }
}

TEST_F(ResultPopupTest, EscapeDismissesOnlyInThePanel) {
    popup->show("text", Rect(100, 700, 200, 50));
    auto panel = panels.last();
    const WindowId settingsWindow = 7;
    EXPECT_FALSE(monitors.escape(settingsWindow));  // handed on, popup unchanged
    EXPECT_FALSE(monitors.escape(kNoWindow));
    EXPECT_TRUE(popup->hasPanel());
    EXPECT_TRUE(monitors.escape(panel->id));  // swallowed
    EXPECT_FALSE(popup->hasPanel());
    EXPECT_FALSE(popup->hasMonitors());
}

TEST_F(ResultPopupTest, CloseButtonOnlyHidesUntilTheNextOutsideClick) {
    popup->show("text", Rect(100, 700, 200, 50));
    auto panel = panels.last();
    // The fake hides itself without telling the popup, which therefore still holds its panel and
    // both monitors.
    panel->hide();  // the title bar's close button
    EXPECT_TRUE(popup->hasPanel());
    EXPECT_TRUE(popup->hasMonitors());
    const Rect f = panel->frame();
    monitors.clickElsewhere(Point{f.midX(), f.midY()});  // inside the last frame
    EXPECT_TRUE(popup->hasPanel());
    monitors.clickElsewhere(Point{f.minX() - 5, f.midY()});
    EXPECT_FALSE(popup->hasPanel());
    EXPECT_FALSE(popup->hasMonitors());
}

TEST_F(ResultPopupTest, CopyPutsTheRecognisedTextNotTheEditedOne) {
    popup->show("as recognised", Rect(100, 700, 200, 50));
    auto panel = panels.last();
    panel->editedText = "edited by the user";
    panel->userClicksCopy();
    EXPECT_EQ(clipboard.texts, std::vector<std::string>{"as recognised"});
}

TEST_F(ResultPopupTest, CopyWithoutAPanelDoesNothing) {
    popup->copyText();
    popup->show("x", Rect(100, 700, 200, 50));
    popup->dismiss();
    popup->copyText();
    EXPECT_TRUE(clipboard.texts.empty());
}

TEST_F(ResultPopupTest, EachCopyClickResetsItsOwnTitleAfterOneSecond) {
    popup->show("x", Rect(100, 700, 200, 50));
    auto panel = panels.last();
    panel->userClicksCopy();
    EXPECT_EQ(panel->buttonTitle, "Copied!");
    // The clicks fall at 0 and 0.4 seconds, so the resets are due at 1.0 and 1.4. The checks look
    // at 0.99, 1.01 and 1.41, and each reset must come from its own click instead of the second
    // restarting the first.
    clock.advance(0.4);
    panel->userClicksCopy();
    EXPECT_EQ(panel->buttonTitle, "Copied!");
    clock.advance(0.59);
    EXPECT_EQ(panel->buttonTitle, "Copied!");
    clock.advance(0.02);  // one second after the first click
    EXPECT_EQ(panel->buttonTitle, "Copy");
    panel->buttonTitle = "Copied!";  // so the second reset is seen setting "Copy" again
    clock.advance(0.4);
    EXPECT_EQ(panel->buttonTitle, "Copy");
    EXPECT_EQ(clipboard.texts.size(), 2u);
    EXPECT_EQ(clock.pending(), 0u);
}

TEST_F(ResultPopupTest, TheResetAlsoRunsAfterTheDismissal) {
    popup->show("x", Rect(100, 700, 200, 50));
    // The test's own pointer keeps the panel alive after the dismissal, so the title set by the
    // late reset can be seen.
    auto panel = panels.last();
    panel->userClicksCopy();
    popup->dismiss();
    clock.advance(1.0);
    EXPECT_EQ(panel->buttonTitle, "Copy");
}

TEST_F(ResultPopupTest, ResizeStoresTheContentSizeForTheNextPopup) {
    popup->show("x", Rect(100, 700, 200, 50));
    panels.last()->userResizes(Size{412, 300});
    EXPECT_EQ(defaults.text(keys::resultPopupSize), "{412, 300}");
    panels.last()->userResizes(Size{420.5, 310});
    EXPECT_EQ(defaults.text(keys::resultPopupSize), "{420.5, 310}");
    popup->show("y", Rect(100, 700, 200, 50));
    EXPECT_EQ(panels.last()->content.contentSize, Size(420.5, 310));
}

TEST_F(ResultPopupTest, ALaterWindowFramePlacesThePanelAgain) {
    // The window manager adds its title bar only after the panel is shown.
    panels.titleBar = 0;
    popup->show("x", Rect(100, 700, 200, 50));
    auto panel = panels.last();
    // With no title bar the origin is 700 - 8 - 240 = 452. Once the bar is 30 high it has to drop
    // to 422 to keep the top edge at 692.
    EXPECT_EQ(panel->origin, Point(200, 700 - 8 - 240));
    panel->titleBar = 30;
    panel->callbacks.frameChanged();
    EXPECT_EQ(panel->origin, Point(200, 700 - 8 - 270));  // top edge 8 below the capture again

    popup->dismiss();
    panel->titleBar = 40;
    panel->callbacks.frameChanged();  // no panel shown: nothing moves
    EXPECT_EQ(panel->origin, Point(200, 700 - 8 - 270));
}

TEST_F(ResultPopupTest, HandlersDoNothingOnceThePopupIsGone) {
    popup->show("x", Rect(100, 700, 200, 50));
    auto panel = panels.last();
    // The handlers are copied out first, since the popup removes the originals when it goes; the
    // copies play a late event that was already on its way.
    auto clicks = monitors.clicks;
    auto escapes = monitors.escapes;
    popup.reset();  // removes its monitors
    EXPECT_TRUE(monitors.clicks.empty() && monitors.escapes.empty());
    for (auto& [t, h] : clicks) h(Point{-100, -100});
    // 100 is the id of the panel shown above, so a false here comes from the missing popup and not
    // from a foreign window.
    for (auto& [t, h] : escapes) EXPECT_FALSE(h(100));
    panel->userClicksCopy();
    panel->userResizes(Size{10, 10});
    EXPECT_TRUE(clipboard.texts.empty());
    EXPECT_TRUE(defaults.writes.empty());
}

}  // namespace
}  // namespace quillet
