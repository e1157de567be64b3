/*
 * Runs whole screen selections against a fake window system and a virtual clock. The fake writes
 * each request into a shared log, and the completion writes there too, so one comparison covers
 * both the calls and their order. Tests start a selection, feed input to the views the selector
 * made, and then check the results, the log and which overlays, views and selectors are still
 * alive. Lifetime is followed through weak references, because a selection holds itself through
 * retainSelf until a delayed release on the clock.
 */
#include "selection/screen_region_selector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/virtual_clock.h"

namespace quillet {
namespace {

using Log = std::vector<std::string>;

// A window system that writes down what the selector asks of it.
class FakeWindowing final : public SelectionWindowing {
  public:
    // Held by the test as well as by the fake, so it can still be read after the selector has
    // destroyed its windowing and overlays. The views are weak so that recording them does not
    // keep them alive.
    struct Shared {
        Log log;
        std::vector<Rect> screens;
        std::vector<std::weak_ptr<SelectorView>> views;
        std::vector<bool> overlayAlive;
        // Overlays that answer keepForDelivery with true (the one with the keyboard focus).
        std::set<std::size_t> keepers;
        std::map<ObserverId, std::function<void()>> observers;
        void resignActive() {
            // A handler may end the selection, which removes its observer from the map. Looping
            // over a copy keeps that erase from invalidating the iterator in use.
            auto copy = observers;
            for (auto& [id, handler] : copy) handler();
        }
    };

    explicit FakeWindowing(std::shared_ptr<Shared> shared) : s_(std::move(shared)) {}

    std::vector<Rect> freezeScreens() override {
        s_->log.push_back("freeze");
        return s_->screens;
    }
    std::unique_ptr<SelectionOverlay> makeOverlay(std::size_t i,
                                                  std::shared_ptr<SelectorView> view) override {
        s_->log.push_back("make " + std::to_string(i));
        // The weak reference has to be taken before the move below, which leaves this pointer
        // empty. Screens are expected in order from 0, so index i finds the same overlay in views,
        // overlayAlive and the log.
        s_->views.push_back(view);
        s_->overlayAlive.push_back(true);
        return std::make_unique<Overlay>(s_, i, std::move(view));
    }
    void activateApplication() override { s_->log.push_back("activate"); }
    ObserverId addResignActiveObserver(std::function<void()> handler) override {
        s_->log.push_back("observe");
        s_->observers[++next_] = std::move(handler);
        return next_;
    }
    void removeResignActiveObserver(ObserverId id) override {
        s_->log.push_back("unobserve");
        s_->observers.erase(id);
    }

  private:
    // Ordering out is logged and destruction clears overlayAlive, so tests can tell a hidden
    // overlay from one that is gone.
    class Overlay final : public SelectionOverlay {
      public:
        Overlay(std::shared_ptr<Shared> s, std::size_t i, std::shared_ptr<SelectorView> v)
            : s_(std::move(s)), i_(i), view_(std::move(v)) {}
        ~Overlay() override { s_->overlayAlive[i_] = false; }
        void orderFront() override { s_->log.push_back("front " + std::to_string(i_)); }
        void makeKey() override { s_->log.push_back("key " + std::to_string(i_)); }
        void orderOut() override { s_->log.push_back("out " + std::to_string(i_)); }
        bool keepForDelivery() override {
            // A refusal is not logged; an overlay that is turned down shows up by its later "out"
            // entry.
            if (s_->keepers.count(i_) == 0) return false;
            s_->log.push_back("kept " + std::to_string(i_));
            return true;
        }

      private:
        std::shared_ptr<Shared> s_;
        std::size_t i_;
        std::shared_ptr<SelectorView> view_;  // the overlay holds its view, as a window does
    };
    std::shared_ptr<Shared> s_;
    ObserverId next_ = 0;
};

// Results are collected in a vector rather than a single value, so a second completion would be
// noticed. The completion captures this object, which therefore has to stay in place while the
// selection can still finish.
struct SelectionRun {
    test::VirtualClock clock;
    std::shared_ptr<FakeWindowing::Shared> shared = std::make_shared<FakeWindowing::Shared>();
    std::vector<std::optional<Rect>> results;
    std::weak_ptr<ScreenRegionSelector> selector;

    explicit SelectionRun(std::vector<Rect> screens) { shared->screens = std::move(screens); }
    // A selection still showing at the end of a test lets go of itself here.
    ~SelectionRun() {
        // retainSelf is a cycle that would otherwise keep an unfinished selector alive for good.
        // The locked pointer holds the selector during the reset, so it is not destroyed while its
        // own member is being changed.
        if (auto s = selector.lock()) s->retainSelf.reset();
    }

    // Starts a selection as the capture flow does: create, retain itself, show, let go.
    void start() {
        auto s = ScreenRegionSelector::create(clock, std::make_unique<FakeWindowing>(shared));
        s->retainSelf = s;
        // Kept weak so that the run does not prolong the lifetime it observes: once start returns,
        // retainSelf is what holds the selector.
        selector = s;
        s->show([this](std::optional<Rect> r) {
            shared->log.push_back("completion");
            results.push_back(r);
        });
    }
    std::shared_ptr<SelectorView> view(std::size_t i) { return shared->views.at(i).lock(); }
    void drag(std::size_t i, Point from, Point to) {
        // This reference keeps the view alive through mouseUp, during which the selector finishes
        // and lets go of its overlays.
        auto v = view(i);
        v->mouseDown(from);
        v->mouseDragged(to);
        v->mouseUp();
    }
};

// The second screen lies to the left of the first, so its global x coordinates are negative and a
// forgotten origin changes the result.
const std::vector<Rect> kTwoScreens = {Rect(0, 0, 1920, 1080), Rect(-1920, 0, 1920, 1080)};

TEST(ScreenRegionSelector, ShowPutsUpOneOverlayPerScreenTheLastOneKey) {
    SelectionRun run(kTwoScreens);
    run.start();
    // The pictures are taken before the first overlay is made, so no overlay can be in them. Each
    // overlay is made key in turn, which leaves the last one with it.
    EXPECT_EQ(run.shared->log, (Log{"freeze", "make 0", "front 0", "key 0", "make 1", "front 1",
                                    "key 1", "activate", "observe"}));
    EXPECT_EQ(run.view(0)->screenOriginInGlobal, (Point{0, 0}));
    EXPECT_EQ(run.view(1)->screenOriginInGlobal, (Point{-1920, 0}));
    auto s = run.selector.lock();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->panelCount(), 2u);
    EXPECT_TRUE(run.results.empty());
}

TEST(ScreenRegionSelector, DragDeliversOnceAfterEveryOverlayIsOut) {
    SelectionRun run(kTwoScreens);
    run.start();
    run.shared->log.clear();
    run.drag(1, {100, 50}, {300, 130});
    // The rectangle is handed on exactly as the view made it, neither clipped nor converted.
    ASSERT_EQ(run.results.size(), 1u);
    // The view adds its screen's origin: x is 100 - 1920 = -1820, and the size is 300 - 100 by 130
    // - 50.
    EXPECT_EQ(run.results[0], Rect(-1820, 50, 200, 80));
    // With the observer removed first, a deactivation caused by taking the overlays down finds no
    // handler and cannot turn the drag into a cancel.
    EXPECT_EQ(run.shared->log, (Log{"unobserve", "out 0", "out 1", "completion"}));
    // The overlays and views were released, the one whose handler ran only after it returned.
    EXPECT_FALSE(run.shared->overlayAlive[0] || run.shared->overlayAlive[1]);
    EXPECT_TRUE(run.shared->views[0].expired() && run.shared->views[1].expired());
    // The clock has not moved since the finish, so the delayed release is still pending and the
    // selector is alive to be asked.
    auto s = run.selector.lock();
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->finished());
    EXPECT_EQ(s->panelCount(), 0u);
    EXPECT_FALSE(s->hasCompletion());
    EXPECT_FALSE(s->isObservingDeactivation());
    EXPECT_TRUE(run.shared->observers.empty());
}

// The log shows who was asked. With keepers 0 and 1 there is no "kept 1", so the search stops at
// the first overlay that agrees; after Escape there is no "kept 0", so a cancel does not ask at
// all.
TEST(ScreenRegionSelector, OverlayWithTheFocusStaysForTheDeliveryOfARectangleOnly) {
    struct Case {
        const char* name;
        std::set<std::size_t> keepers;
        bool drag;  // else Escape
        Log log;
    };
    const Case cases[] = {
        {"focused overlay kept", {0}, true, {"unobserve", "kept 0", "out 1", "completion"}},
        {"only the first keeper is kept",
         {0, 1},
         true,
         {"unobserve", "kept 0", "out 1", "completion"}},
        {"no keeper: all out", {}, true, {"unobserve", "out 0", "out 1", "completion"}},
        {"a cancel keeps nothing", {0}, false, {"unobserve", "out 0", "out 1", "completion"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::weak_ptr<ScreenRegionSelector> selector;
        auto shared = std::make_shared<FakeWindowing::Shared>();
        {
            SelectionRun run(kTwoScreens);
            run.shared->keepers = c.keepers;
            run.start();
            run.shared->log.clear();
            if (c.drag) {
                run.drag(1, {100, 50}, {300, 130});
            } else {
                run.view(1)->keyDown(SelectorKey::escape);
            }
            EXPECT_EQ(run.shared->log, c.log);
            auto s = run.selector.lock();
            ASSERT_TRUE(s);
            const bool kept = c.drag && !c.keepers.empty();
            EXPECT_EQ(s->keepsOverlayForDelivery(), kept);
            EXPECT_EQ(run.shared->overlayAlive[0], kept);
            EXPECT_FALSE(run.shared->overlayAlive[1]);
            // Whoever delivers the text holds the selection; the kept overlay goes with it.
            std::shared_ptr<ScreenRegionSelector> holder = s;
            s.reset();
            // Past the delay the selector has dropped its own reference and the holder is the last
            // one, yet the kept overlay must still be there.
            run.clock.advance(ScreenRegionSelector::kSelfReleaseDelay + 0.01);
            EXPECT_EQ(run.shared->overlayAlive[0], kept);
            // These two outlive the block, so the checks after it can see that the selector and
            // its kept overlay went when the holder did.
            shared = run.shared;
            selector = holder;
        }
        EXPECT_TRUE(selector.expired());
        EXPECT_FALSE(shared->overlayAlive[0]);
    }
}

// Each case ends the selection in a different way, then fires the other triggers. The first
// outcome must stand, with one completion and one removal of the overlays.
TEST(ScreenRegionSelector, LaterTriggersDoNothing) {
    struct Case {
        const char* name;
        std::function<void(SelectionRun&)> first;
        std::optional<Rect> expected;
    };
    const Case cases[] = {
        {"escape", [](SelectionRun& r) { r.view(1)->keyDown(SelectorKey::escape); }, std::nullopt},
        {"click without drag",
         [](SelectionRun& r) {
             r.drag(0, {5, 5}, {5, 5});
         },
         std::nullopt},
        {"resign active", [](SelectionRun& r) { r.shared->resignActive(); }, std::nullopt},
        {"drag",
         [](SelectionRun& r) {
             r.drag(0, {10, 10}, {20, 30});
         },
         Rect(10, 10, 10, 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SelectionRun run(kTwoScreens);
        run.start();
        // Hold on to the views as a window system might, to fire their callbacks late.
        auto v0 = run.view(0);
        auto v1 = run.view(1);
        c.first(run);
        // A second Escape, a resign-active that follows, and callbacks from either view.
        v1->keyDown(SelectorKey::escape);
        run.shared->resignActive();
        v0->mouseDown({0, 0});
        v0->mouseDragged({100, 100});
        v0->mouseUp();
        // Called directly, past any state the view keeps, so the callback must still be callable
        // after the finish and the selector itself must ignore it.
        v1->onCancel();
        ASSERT_EQ(run.results.size(), 1u);
        EXPECT_EQ(run.results[0], c.expected);
        EXPECT_EQ(std::count(run.shared->log.begin(), run.shared->log.end(), "out 0"), 1);
    }
}

// The completion runs inside show, before start has returned, so a caller must be ready for its
// result by then.
TEST(ScreenRegionSelector, NoScreensCancelsDuringShow) {
    SelectionRun run({});
    run.start();
    ASSERT_EQ(run.results.size(), 1u);
    EXPECT_EQ(run.results[0], std::nullopt);
    // No overlay, no activation, no observer.
    EXPECT_EQ(run.shared->log, (Log{"freeze", "completion"}));
    // Advancing by exactly the delay is enough: a release due at that moment runs.
    run.clock.advance(ScreenRegionSelector::kSelfReleaseDelay);
    EXPECT_TRUE(run.selector.expired());
}

TEST(ScreenRegionSelector, KeepsItselfAliveUntilATenthOfASecondAfterFinishing) {
    SelectionRun run(kTwoScreens);
    run.start();
    run.clock.advance(5.0);  // a long selection: nothing times out while it shows
    EXPECT_FALSE(run.selector.expired());
    // The delay counts from this finish and not from show, so the five seconds before it use up
    // none of it.
    run.view(1)->keyDown(SelectorKey::escape);
    run.clock.advance(0.099);
    EXPECT_FALSE(run.selector.expired());
    run.clock.advance(0.001);
    EXPECT_TRUE(run.selector.expired());
    EXPECT_EQ(run.clock.pending(), 0u);
}

TEST(ScreenRegionSelector, DelayedReleaseAfterTheSelectorIsGoneDoesNothing) {
    test::VirtualClock clock;
    auto shared = std::make_shared<FakeWindowing::Shared>();
    shared->screens = kTwoScreens;
    std::weak_ptr<ScreenRegionSelector> weak;
    {
        // Without retainSelf, the caller's reference is the only one.
        auto s = ScreenRegionSelector::create(clock, std::make_unique<FakeWindowing>(shared));
        weak = s;
        int calls = 0;
        s->show([&](std::optional<Rect>) { ++calls; });
        shared->views[0].lock()->keyDown(SelectorKey::escape);
        EXPECT_EQ(calls, 1);
    }
    // The release is still pending here, yet the selector is gone, so the scheduled call does not
    // own it.
    EXPECT_TRUE(weak.expired());
    clock.advance(1.0);  // the pending release finds nothing and does nothing
    EXPECT_EQ(clock.pending(), 0u);
}

// Each run has its own clock, windowing and log. Finishing the second must not end the first, and
// the cancel of the first must not add a result to the second.
TEST(ScreenRegionSelector, SecondSelectorWhileOneShowsIsIndependent) {
    SelectionRun first(kTwoScreens);
    first.start();
    SelectionRun second(kTwoScreens);
    second.start();
    second.drag(0, {0, 0}, {10, 10});
    EXPECT_TRUE(first.results.empty());
    first.view(0)->keyDown(SelectorKey::escape);
    ASSERT_EQ(first.results.size(), 1u);
    EXPECT_EQ(first.results[0], std::nullopt);
    EXPECT_EQ(second.results.size(), 1u);
}

}  // namespace
}  // namespace quillet
