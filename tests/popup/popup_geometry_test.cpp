#include "popup/popup_geometry.h"

#include <gtest/gtest.h>

namespace quillet {
namespace {

TEST(PopupGeometry, ContentSizeFallsBackTo360By240) {
    const struct {
        std::optional<std::string> stored;
        Size expected;
    } cases[] = {
        {std::nullopt, {360, 240}}, {"{0, 0}", {360, 240}},     {"{-20, 300}", {360, 240}},
        {"{300, -1}", {360, 240}},  {"{300, 0}", {360, 240}},   {"not a size", {360, 240}},
        {"", {360, 240}},           {"{500, 400}", {500, 400}}, {"{412.5, 300}", {412.5, 300}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(popupContentSize(c.stored), c.expected) << c.stored.value_or("<absent>");
    }
}

// Sizes that are no size on any screen read as absent; large ones are cut to the screen.
TEST(PopupGeometry, HostileStoredSizesAreAbsentOrCutToTheScreen) {
    const Size screen{1920, 1050};
    const std::string digits(100000, '9');
    const struct {
        std::string stored;
        Size expected;
    } cases[] = {
        {"{2147483647, 2147483647}", {360, 240}},
        {"{1e308, 1e308}", {360, 240}},
        {"{nan, 300}", {360, 240}},
        {"{inf, inf}", {360, 240}},
        {"{-inf, 300}", {360, 240}},
        {"{1e400, 300}", {360, 240}},
        {"{" + digits + ", 300}", {360, 240}},
        {"{" + digits + "." + digits + ", 300}", {360, 240}},
        {"{900000, 300}", {1920, 300}},
        {"{500, 999999}", {500, 1050}},
        {"{500, 400}", {500, 400}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(popupContentSize(c.stored, screen), c.expected) << c.stored.substr(0, 40);
}

TEST(PopupGeometry, LayoutOfA500By400ContentArea) {
    const PopupLayout layout = popupLayout(popupContentSize("{500, 400}"));
    EXPECT_EQ(layout.scrollView, Rect(0, 40, 500, 360));
    EXPECT_EQ(layout.copyButton, Rect(400, 8, 90, 28));
}

TEST(PopupGeometry, PlacementUnderTheCaptureAndInsideTheVisibleFrame) {
    const Rect visible(0, 0, 1920, 1050);  // a panel strip of 30 points at the top
    const Size panel{360, 262};
    const struct {
        const char* what;
        Rect near;
        Size panel;
        Rect visible;
        Point expected;
    } cases[] = {
        // Left edge at the middle, top edge 8 points below the capture.
        {"free space", Rect(100, 700, 200, 50), panel, visible, {200, 700 - 262 - 8}},
        // The middle lies within the panel's width of the right edge: right edges touch.
        {"near the right edge", Rect(1700, 700, 200, 50), panel, visible, {1920 - 360, 430}},
        // Near the bottom: the bottom edge rests on the frame's bottom and covers the capture.
        {"near the bottom", Rect(100, 100, 200, 50), panel, visible, {200, 0}},
        // Wider than the frame: left edges touch and the panel reaches past the right edge.
        {"wider than the frame",
         Rect(100, 300, 50, 50),
         Size{900, 200},
         Rect(0, 0, 800, 600),
         {0, 92}},
        // The top edge is not limited: a capture above the frame puts the panel above it too.
        {"above the frame", Rect(100, 2000, 200, 50), panel, visible, {200, 2000 - 262 - 8}},
        // A frame that does not start at the origin.
        {"offset frame", Rect(-1900, 40, 100, 10), panel, Rect(-1920, 30, 1920, 1050), {-1850, 30}},
    };
    for (const auto& c : cases) {
        const Point origin = popupOrigin(c.near, c.panel, c.visible);
        EXPECT_EQ(origin, c.expected) << c.what << ": got " << origin.x << ", " << origin.y;
    }
}

}  // namespace
}  // namespace quillet
