#include "selection/selector_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillet {
namespace {

// What a view handed to its callbacks.
struct Outcome {
    std::vector<Rect> selections;
    int cancels = 0;
};

std::shared_ptr<SelectorView> recordingView(Outcome& out, Point origin = {}) {
    auto view = std::make_shared<SelectorView>();
    view->screenOriginInGlobal = origin;
    view->onSelection = [&out](const Rect& r) { out.selections.push_back(r); };
    view->onCancel = [&out] { ++out.cancels; };
    return view;
}

struct DragCase {
    std::string name;
    Point origin;
    std::vector<Point> points;     // mouse down at the first, a drag event at each further one
    std::optional<Rect> expected;  // the global rectangle handed on; none: a cancel
};

class DragTable : public ::testing::TestWithParam<DragCase> {};

TEST_P(DragTable, ReleaseHandsOnTheLastDragRectangleOrCancels) {
    const DragCase& c = GetParam();
    Outcome out;
    auto view = recordingView(out, c.origin);
    view->mouseDown(c.points.front());
    for (std::size_t i = 1; i < c.points.size(); ++i) view->mouseDragged(c.points[i]);
    view->mouseUp();
    if (c.expected) {
        ASSERT_EQ(out.selections.size(), 1u);
        EXPECT_EQ(out.selections[0], *c.expected);
        EXPECT_EQ(out.cancels, 0);
    } else {
        EXPECT_TRUE(out.selections.empty());
        EXPECT_EQ(out.cancels, 1);
    }
    // After the release the view is idle again and draws nothing.
    EXPECT_FALSE(view->startPoint());
    EXPECT_FALSE(view->currentRect());
    EXPECT_FALSE(view->drawing().hole);
}

INSTANTIATE_TEST_SUITE_P(
    SelectorView, DragTable,
    ::testing::Values(
        DragCase{"ClickWithoutDrag", {}, {{50, 50}}, std::nullopt},
        DragCase{"DragBackToTheStart", {}, {{50, 50}, {90, 90}, {50, 50}}, std::nullopt},
        DragCase{"TooNarrow", {}, {{10, 10}, {12.9, 110}}, std::nullopt},
        DragCase{"TooFlat", {}, {{10, 10}, {110, 12.9}}, std::nullopt},
        DragCase{"ExactlyThreeByThree", {}, {{10, 10}, {13, 13}}, Rect(10, 10, 3, 3)},
        DragCase{"LowerLeftToUpperRight", {}, {{100, 50}, {300, 130}}, Rect(100, 50, 200, 80)},
        DragCase{"UpperRightToLowerLeft", {}, {{300, 130}, {100, 50}}, Rect(100, 50, 200, 80)},
        DragCase{"UpperLeftToLowerRight", {}, {{100, 130}, {300, 50}}, Rect(100, 50, 200, 80)},
        DragCase{"ScreenLeftOfThePrimary",
                 {-1920, 0},
                 {{100, 50}, {300, 130}},
                 Rect(-1820, 50, 200, 80)},
        DragCase{"ScreenAboveThePrimary", {0, 900}, {{10, 20}, {110, 70}}, Rect(10, 920, 100, 50)},
        DragCase{"PastTheLeftEdgeUnclipped",
                 {-1920, 0},
                 {{60, 100}, {-40, 200}},
                 Rect(-1960, 100, 100, 100)},
        DragCase{"ReleaseAfterIntermediateDrags",
                 {},
                 {{0, 0}, {500, 500}, {40, 30}},
                 Rect(0, 0, 40, 30)}),
    [](const auto& info) { return info.param.name; });

TEST(SelectorView, ReleasePositionIsNotRead) {
    // The release carries no position: the pointer moved on to (400, 400) after the last drag
    // event, and the rectangle is still the one of that event.
    Outcome out;
    auto view = recordingView(out);
    view->mouseDown({10, 10});
    view->mouseDragged({60, 40});
    view->mouseUp();
    ASSERT_EQ(out.selections.size(), 1u);
    EXPECT_EQ(out.selections[0], Rect(10, 10, 50, 30));
}

TEST(SelectorView, DragOrReleaseWithoutPressAndSecondPress) {
    Outcome out;
    auto view = recordingView(out);
    view->mouseDragged({100, 100});  // no mouse down: ignored
    EXPECT_FALSE(view->currentRect());
    view->mouseUp();  // nothing to hand on: cancels
    EXPECT_EQ(out.cancels, 1);
    view->mouseDown({10, 10});
    view->mouseDragged({200, 200});
    view->mouseDown({50, 50});  // a new press starts the drag anew
    EXPECT_EQ(view->currentRect(), Rect(50, 50, 0, 0));
    view->mouseDragged({60, 70});
    view->mouseUp();
    ASSERT_EQ(out.selections.size(), 1u);
    EXPECT_EQ(out.selections[0], Rect(50, 50, 10, 20));
}

TEST(SelectorView, EscapeCancelsAtAnyTimeOtherKeysDoNothing) {
    Outcome out;
    auto view = recordingView(out);
    view->keyDown(SelectorKey::other);
    EXPECT_EQ(out.cancels, 0);
    view->keyDown(SelectorKey::escape);
    EXPECT_EQ(out.cancels, 1);
    view->mouseDown({10, 10});
    view->mouseDragged({100, 100});
    view->keyDown(SelectorKey::other);
    EXPECT_EQ(view->currentRect(), Rect(10, 10, 90, 90));
    view->keyDown(SelectorKey::escape);
    EXPECT_EQ(out.cancels, 2);
    EXPECT_TRUE(out.selections.empty());
}

TEST(SelectorView, MissingCallbacksAreSkippedAndStateStillResets) {
    auto view = std::make_shared<SelectorView>();
    view->keyDown(SelectorKey::escape);
    view->mouseDown({0, 0});
    view->mouseDragged({10, 10});
    view->mouseUp();
    EXPECT_FALSE(view->currentRect());
    view->mouseDown({0, 0});
    view->mouseUp();
    EXPECT_FALSE(view->startPoint());
}

TEST(SelectorView, EveryEventAsksForARedraw) {
    int redraws = 0;
    auto view = std::make_shared<SelectorView>();
    view->onNeedsDisplay = [&] { ++redraws; };
    view->mouseDown({0, 0});
    view->mouseDragged({10, 10});
    view->mouseDragged({20, 10});
    view->mouseUp();
    EXPECT_EQ(redraws, 4);
}

TEST(SelectorView, DrawingHoleAndInsetBorder) {
    auto view = std::make_shared<SelectorView>();
    EXPECT_FALSE(view->drawing().hole);
    view->mouseDown({10, 20});
    // Zero size at the press: the hole is empty and there is no border.
    EXPECT_EQ(view->drawing().hole, Rect(10, 20, 0, 0));
    EXPECT_FALSE(view->drawing().border);
    view->mouseDragged({10.8, 60});  // less than a point wide: no border rectangle
    EXPECT_FALSE(view->drawing().border);
    view->mouseDragged({110, 60});
    EXPECT_EQ(view->drawing().hole, Rect(10, 20, 100, 40));
    EXPECT_EQ(view->drawing().border, Rect(10.5, 20.5, 99, 39));
}

TEST(SelectorView, CallbackMayReleaseTheViewDuringItsOwnHandler) {
    // The owner drops its only reference from inside the callback; the view resets its state
    // afterwards without touching freed memory (the sanitizers watch this).
    auto view = std::make_shared<SelectorView>();
    std::weak_ptr<SelectorView> weak = view;
    int calls = 0;
    view->onSelection = [&](const Rect&) {
        ++calls;
        view.reset();
        EXPECT_FALSE(weak.expired());  // still running in its handler
    };
    view->mouseDown({0, 0});
    view->mouseDragged({50, 50});
    auto* raw = weak.lock().get();
    raw->mouseUp();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(weak.expired());
}

}  // namespace
}  // namespace quillet
