/*
 * Checks how ScreenCapture picks a display for a global rectangle and turns the rectangle into
 * that display's own coordinates. Global y grows upwards from the primary screen's bottom-left
 * corner, while a grab counts y downwards from the display's top edge. Fakes supply the screens
 * and record the grabs, so the tests see both what was asked for and what was never touched.
 */
#include "capture/screen_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quillet {
namespace {

// Returns preset screens and counts the calls, so a test can show that a source was not consulted.
class FakeScreenList final : public ScreenList {
  public:
    std::vector<ScreenInfo> list;
    std::optional<ScreenInfo> main;
    int screensCalls = 0;
    int mainCalls = 0;
    std::vector<ScreenInfo> screens() override {
        ++screensCalls;
        return list;
    }
    std::optional<ScreenInfo> mainScreen() override {
        ++mainCalls;
        return main;
    }
};

class FakeDisplayGrab final : public DisplayGrab {
  public:
    struct Call {
        std::uint32_t id;
        Rect rect;
    };
    std::vector<Call> calls;
    bool fail = false;
    std::optional<Image> grab(std::uint32_t id, const Rect& r) override {
        calls.push_back({id, r});
        // The call is recorded before failing, so a failed grab can be told from one that was
        // never tried.
        if (fail) return std::nullopt;
        return Image{1, 1, 1.0, {0, 0, 0, 255}};
    }
};

ScreenInfo screen(double x, double y, double w, double h, std::optional<std::uint32_t> id) {
    return ScreenInfo{Rect(x, y, w, h), id};
}

// When expectedId is empty, expectedLocal is not looked at.
struct Case {
    const char* name;
    std::vector<ScreenInfo> screens;
    std::optional<ScreenInfo> main;
    Rect rect;
    std::optional<std::uint32_t> expectedId;  // nothing: no grab, no image
    Rect expectedLocal;
};

TEST(ScreenCaptureTest, ChoosesTheDisplayAndConvertsToItsTopLeftCoordinates) {
    const auto primary = screen(0, 0, 1440, 900, 1);
    const auto left = screen(-1920, 0, 1920, 1080, 2);
    const auto above = screen(0, 900, 1920, 1080, 3);
    // Local x is the rectangle's x minus the frame's x, and local y is the frame's top minus the
    // rectangle's top. On the left display, -1820 + 1920 = 100 and 1080 - (980 + 50) = 50. On the
    // one above, whose top is 900 + 1080 = 1980, 1980 - (1900 + 50) = 30. The rectangle is never
    // clipped, so a part hanging over an edge gives a negative x, and one far from every screen
    // still goes to the first with y = 1980 - 5010 = -3030. If the chosen screen has no id, no
    // other screen is tried.
    const std::vector<Case> cases = {
        {"primary", {primary}, {}, Rect(100, 700, 200, 100), 1, Rect(100, 100, 200, 100)},
        {"left of primary, negative offset",
         {primary, left},
         {},
         Rect(-1820, 980, 100, 50),
         2,
         Rect(100, 50, 100, 50)},
        {"above the primary",
         {primary, above},
         {},
         Rect(10, 1900, 100, 50),
         3,
         Rect(10, 30, 100, 50)},
        {"whole frame counts as contained",
         {above, primary},
         {},
         Rect(0, 0, 1440, 900),
         1,
         Rect(0, 0, 1440, 900)},
        // 30 on the left display, 70 on the primary: the primary's coordinates, unclipped.
        {"30/70 split goes to the larger part",
         {left, primary},
         {},
         Rect(-30, 100, 100, 50),
         1,
         Rect(-30, 750, 100, 50)},
        {"70/30 split goes to the larger part",
         {left, primary},
         {},
         Rect(-70, 100, 100, 50),
         2,
         Rect(1850, 930, 100, 50)},
        {"tie goes to the first listed",
         {primary, left},
         {},
         Rect(-50, 100, 100, 50),
         1,
         Rect(-50, 750, 100, 50)},
        {"tie goes to the first listed, other order",
         {left, primary},
         {},
         Rect(-50, 100, 100, 50),
         2,
         Rect(1870, 930, 100, 50)},
        {"no overlap goes to the first screen",
         {above, primary},
         {},
         Rect(5000, 5000, 10, 10),
         3,
         Rect(5000, -3030, 10, 10)},
        {"missing id on the chosen screen gives none",
         {screen(0, 0, 1440, 900, std::nullopt), left},
         {},
         Rect(10, 10, 10, 10),
         std::nullopt,
         {}},
        {"empty list uses the main screen",
         {},
         primary,
         Rect(100, 700, 200, 100),
         1,
         Rect(100, 100, 200, 100)},
        {"no screens and no main screen", {}, std::nullopt, Rect(1, 1, 1, 1), std::nullopt, {}},
        {"fractions are kept, not rounded",
         {primary},
         {},
         Rect(10.25, 20.5, 30.75, 40.125),
         1,
         Rect(10.25, 839.375, 30.75, 40.125)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeScreenList screens;
        screens.list = c.screens;
        screens.main = c.main;
        FakeDisplayGrab grab;
        ScreenCapture capture(screens, grab);
        const auto image = capture.capture(c.rect);
        // The main screen is a fallback for an empty list only, and is asked once.
        EXPECT_EQ(screens.mainCalls, c.screens.empty() ? 1 : 0);
        if (!c.expectedId) {
            EXPECT_FALSE(image.has_value());
            EXPECT_TRUE(grab.calls.empty());
            continue;
        }
        EXPECT_TRUE(image.has_value());
        // Exactly one grab, even when the rectangle spans two displays. Stopping here also
        // protects the indexing below.
        ASSERT_EQ(grab.calls.size(), 1u);
        EXPECT_EQ(grab.calls[0].id, *c.expectedId);
        // Exact comparison works for the fractions too, because values such as 900 - (20.5 +
        // 40.125) = 839.375 have exact binary forms.
        EXPECT_EQ(grab.calls[0].rect, c.expectedLocal);
    }
}

TEST(ScreenCaptureTest, RectangleWithoutAreaReturnsNoneWithoutReadingScreens) {
    // NaN compares false with everything, so a check written as width <= 0 would let it through.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Rect& r : {Rect(10, 10, 0, 50), Rect(10, 10, 50, 0), Rect(10, 10, -5, 50),
                          Rect(10, 10, nan, 50), Rect(10, 10, 50, nan)}) {
        FakeScreenList screens;
        screens.list = {screen(0, 0, 1440, 900, 1)};
        FakeDisplayGrab grab;
        ScreenCapture capture(screens, grab);
        EXPECT_FALSE(capture.capture(r).has_value());
        // The rectangle must be rejected before any screen is read, even though a usable screen is
        // listed.
        EXPECT_EQ(screens.screensCalls, 0);
        EXPECT_EQ(screens.mainCalls, 0);
        EXPECT_TRUE(grab.calls.empty());
    }
}

TEST(ScreenCaptureTest, FailedGrabGivesNone) {
    FakeScreenList screens;
    screens.list = {screen(0, 0, 1440, 900, 7)};
    FakeDisplayGrab grab;
    grab.fail = true;
    ScreenCapture capture(screens, grab);
    EXPECT_FALSE(capture.capture(Rect(1, 1, 10, 10)).has_value());
    // One call means the failure was passed on without a second attempt.
    ASSERT_EQ(grab.calls.size(), 1u);
    EXPECT_EQ(grab.calls[0].id, 7u);
}

}  // namespace
}  // namespace quillet
