#include "adapters/qt/frozen_display_grab.h"

#include <gtest/gtest.h>

#include <array>

namespace quillet {
namespace {

// A 200 x 100 point screen pictured at twice its density, every pixel telling its position.
std::shared_ptr<const FrozenScreen> hiDpiScreen() {
    auto frozen = std::make_shared<FrozenScreen>();
    frozen->geometry = QRect(1920, 0, 200, 100);
    QImage image(400, 200, QImage::Format_RGB32);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 400; ++x) image.setPixel(x, y, qRgb(x % 256, y, x / 256 * 100));
    image.setDevicePixelRatio(2);
    frozen->image = image;
    return frozen;
}

std::array<int, 3> rgbAt(const Image& image, int x, int y) {
    const auto i = (static_cast<std::size_t>(y) * image.width + x) * 4;
    return {image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]};
}

TEST(FrozenDisplayGrab, CropsTheFrozenPictureAtItsPixelDensity) {
    auto store = std::make_shared<FrozenScreens>();
    auto frozen = hiDpiScreen();
    store->remember(7, frozen);
    FrozenDisplayGrab grab(store);

    const auto image = grab.grab(7, Rect(10, 20, 30, 40));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 60);
    EXPECT_EQ(image->height, 80);
    EXPECT_EQ(image->scale, 2.0);
    EXPECT_EQ(image->rgba.size(), 60u * 80u * 4u);
    EXPECT_EQ(rgbAt(*image, 0, 0), (std::array<int, 3>{20, 40, 0}));
    EXPECT_EQ(rgbAt(*image, 59, 79), (std::array<int, 3>{79, 119, 0}));

    // Past the display's right edge: only the part on the display.
    const auto clipped = grab.grab(7, Rect(190, 90, 30, 30));
    ASSERT_TRUE(clipped);
    EXPECT_EQ(clipped->width, 20);
    EXPECT_EQ(clipped->height, 20);
    EXPECT_EQ(rgbAt(*clipped, 0, 0), (std::array<int, 3>{380 % 256, 180, 100}));

    EXPECT_FALSE(grab.grab(7, Rect(-100, 0, 50, 50)));  // off the display
    EXPECT_FALSE(grab.grab(8, Rect(10, 20, 30, 40)));   // no picture of that display
}

// A 1280 x 720 pixel output at scale 1.5 is 853 x 480 points: the rows of a crop follow the
// picture's own density down (1.5), not the one across (1.5006).
TEST(FrozenDisplayGrab, FractionalScaleCropsTheRowsThePointsCover) {
    auto store = std::make_shared<FrozenScreens>();
    auto frozen = std::make_shared<FrozenScreen>();
    frozen->geometry = QRect(1280, 0, 853, 480);
    QImage image(1280, 720, QImage::Format_RGB32);
    for (int y = 0; y < 720; ++y)
        for (int x = 0; x < 1280; ++x) image.setPixel(x, y, qRgb(x % 256, y % 256, y / 256));
    image.setDevicePixelRatio(1280.0 / 853);
    frozen->image = image;
    store->remember(3, frozen);
    FrozenDisplayGrab grab(store);

    const auto crop = grab.grab(3, Rect(100, 100, 200, 100));
    ASSERT_TRUE(crop);
    EXPECT_EQ(crop->width, 301);
    EXPECT_EQ(crop->height, 150);
    EXPECT_DOUBLE_EQ(crop->scale, 1280.0 / 853);
    EXPECT_EQ(rgbAt(*crop, 0, 0), (std::array<int, 3>{150, 150, 0}));
    EXPECT_EQ(rgbAt(*crop, 300, 149), (std::array<int, 3>{450 % 256, 299 % 256, 1}));
}

TEST(FrozenDisplayGrab, NothingOnceNoSelectionHoldsThePicture) {
    auto store = std::make_shared<FrozenScreens>();
    FrozenDisplayGrab grab(store);
    auto frozen = hiDpiScreen();
    store->remember(7, frozen);
    EXPECT_TRUE(grab.grab(7, Rect(0, 0, 10, 10)));
    frozen.reset();
    EXPECT_FALSE(grab.grab(7, Rect(0, 0, 10, 10)));
    // A failed picture gives no image either.
    store->remember(9, std::make_shared<FrozenScreen>());
    auto failed = std::make_shared<FrozenScreen>(FrozenScreen{QImage(), QRect(0, 0, 100, 100)});
    store->remember(9, failed);
    EXPECT_FALSE(grab.grab(9, Rect(0, 0, 10, 10)));
}

}  // namespace
}  // namespace quillet
