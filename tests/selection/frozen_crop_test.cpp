/*
 * Checks how a selected rectangle, in points local to its display, becomes the rectangle of pixels
 * to cut from that display's picture. A parameterized test runs a table of rectangles with one
 * scale for both axes, and a second test gives each axis its own scale. The expected values show
 * edges moving outward to whole pixels, clipping to the picture, and no result where no area
 * remains.
 */
#include "selection/frozen_crop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace quillet {
namespace {

struct CropCase {
    std::string name;
    Rect local;
    double scale;
    std::optional<PixelRect> expected;
};

class FrozenCrop : public ::testing::TestWithParam<CropCase> {};

TEST_P(FrozenCrop, PixelsOfADisplayLocalRectangle) {
    const CropCase& c = GetParam();
    // A 1920 x 1080 point display: 1920 x 1080 pixels at scale 1, 3840 x 2160 at 2, ...
    const int w = static_cast<int>(std::lround(1920 * c.scale));
    const int h = static_cast<int>(std::lround(1080 * c.scale));
    EXPECT_EQ(frozenPixelRect(c.local, c.scale, c.scale, w, h), c.expected);
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Edges round outward: 10.5 to 13.5 touches pixels 10 to 13, so 3 points become 4 pixels. Clipping
// cuts the size along with the origin: -40 to 60 keeps 0 to 60. The case names become part of the
// test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Selection, FrozenCrop,
    ::testing::Values(
        CropCase{"Whole", Rect(100, 50, 100, 50), 1, PixelRect{100, 50, 100, 50}},
        CropCase{"HiDpi", Rect(100, 50, 100, 50), 2, PixelRect{200, 100, 200, 100}},
        CropCase{"FractionalGrowsToCoverEveryTouchedPixel", Rect(10.5, 20.25, 3, 3), 1,
                 PixelRect{10, 20, 4, 4}},
        CropCase{"FractionalScaleWithoutRoundingNoise", Rect(0.1, 0.1, 0.1, 0.1), 30,
                 PixelRect{3, 3, 3, 3}},
        CropCase{"ClippedAtTheLeftAndTop", Rect(-40, -10, 100, 50), 1, PixelRect{0, 0, 60, 40}},
        CropCase{"ClippedAtTheRightAndBottom", Rect(1900, 1060, 100, 50), 1,
                 PixelRect{1900, 1060, 20, 20}},
        CropCase{"WholeDisplay", Rect(0, 0, 1920, 1080), 1.5, PixelRect{0, 0, 2880, 1620}},
        CropCase{"OffTheDisplay", Rect(-300, 10, 100, 100), 1, std::nullopt},
        CropCase{"NoArea", Rect(10, 10, 0, 50), 1, std::nullopt},
        CropCase{"NotANumber", Rect(kNaN, 10, 10, 10), 1, std::nullopt}),
    [](const auto& info) { return info.param.name; });

// A display of 1280 x 720 pixels at scale 1.5 is 853 x 480 points: 1.5006 pixels per point
// across, 1.5 down. Each axis takes its own, so a crop has the rows of the points it covers.
TEST(FrozenCrop, FractionallyScaledDisplayWithARoundedSizeInPoints) {
    // Point 300 falls at 450.18 across, so the second case runs from pixel 150 up to 451 and is
    // 301 wide.
    const double across = 1280.0 / 853;
    const struct {
        Rect local;
        PixelRect expected;
    } cases[] = {
        {Rect(0, 0, 853, 480), PixelRect{0, 0, 1280, 720}},
        {Rect(100, 100, 200, 100), PixelRect{150, 150, 301, 150}},  // 151 rows at 1.5006 down
        {Rect(0, 470, 10, 10), PixelRect{0, 705, 16, 15}},
        {Rect(843, 0, 10, 480), PixelRect{1264, 0, 16, 720}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.local.minX()) + "," + std::to_string(c.local.minY()));
        EXPECT_EQ(frozenPixelRect(c.local, across, 1.5, 1280, 720), c.expected);
    }
}

}  // namespace
}  // namespace quillet
