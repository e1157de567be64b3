/*
 * Checks two decisions behind pictures taken through the desktop portal: how one picture of the
 * whole layout is cut into a picture per screen, and which permission entries count as consent.
 * The cropping test paints every layout pixel with its own position, so a crop's first pixel
 * reveals where it was cut. Both tests are tables of cases, and neither needs a running portal.
 */
#include "adapters/qt/portal_screen_pictures.h"

#include <gtest/gtest.h>

namespace quillet {
namespace {

// A layout picture whose pixels tell where they came from: red = x, green = y (mod 256).
QImage layoutPicture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb(x % 256, y % 256, 0));
    return image;
}

TEST(PortalScreenPictures, TheLayoutPictureIsCutAlongTheScreensAtItsOwnScale) {
    struct Case {
        const char* name;
        QSize picture;
        QList<QRect> screens;
        // Per screen: its picture's size and the layout pixel its top-left came from, or a
        // null size for no picture.
        std::vector<std::pair<QSize, QPoint>> expected;
    };
    // Screens are in layout units and may start below zero. With a screen at x = -100, the
    // layout's left edge is -100, so the primary at 0 begins at picture column 100. At twice the
    // pixels, 400 / 200 = 2 and the screen at (100, 50) begins at pixel (200, 100). A picture 150
    // rows high cannot hold rows 100 to 199, so that screen gets none rather than a partial one.
    const Case cases[] = {
        {"two side by side",
         {300, 100},
         {QRect(0, 0, 100, 100), QRect(100, 0, 200, 100)},
         {{{100, 100}, {0, 0}}, {{200, 100}, {100, 0}}}},
        {"left of the primary",
         {300, 100},
         {QRect(0, 0, 200, 100), QRect(-100, 0, 100, 100)},
         {{{200, 100}, {100, 0}}, {{100, 100}, {0, 0}}}},
        {"twice the pixels",
         {400, 200},
         {QRect(0, 0, 100, 100), QRect(100, 50, 100, 50)},
         {{{200, 200}, {0, 0}}, {{200, 100}, {200, 100}}}},
        {"half the pixels",
         {50, 100},
         {QRect(0, 0, 100, 100), QRect(0, 100, 100, 100)},
         {{{50, 50}, {0, 0}}, {{50, 50}, {0, 50}}}},
        {"a picture too short for the layout",
         {100, 150},
         {QRect(0, 0, 100, 100), QRect(0, 100, 100, 100)},
         {{{100, 100}, {0, 0}}, {{}, {}}}},
        {"no picture", {0, 0}, {QRect(0, 0, 100, 100)}, {{{}, {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage layout =
            c.picture.isEmpty() ? QImage() : layoutPicture(c.picture.width(), c.picture.height());
        const std::vector<QImage> pictures = cropLayout(layout, c.screens);
        // Must stop here on a mismatch, because the loop uses the same index for the pictures, the
        // expectations and the screens.
        ASSERT_EQ(pictures.size(), c.expected.size());
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            const auto& [size, origin] = c.expected[i];
            if (size.isEmpty()) {
                EXPECT_TRUE(pictures[i].isNull());
                continue;
            }
            ASSERT_EQ(pictures[i].size(), size) << "screen " << i;
            EXPECT_EQ(pictures[i].pixel(0, 0), qRgb(origin.x() % 256, origin.y() % 256, 0));
            // The ratio is picture pixels per layout unit: 200 / 100 gives 2, and 50 / 100 gives
            // 0.5.
            EXPECT_DOUBLE_EQ(pictures[i].devicePixelRatio(),
                             double(size.width()) / c.screens[qsizetype(i)].width());
        }
    }
}

TEST(PortalScreenPictures, ThePermissionStoreAllowsOnlyWithYesForHostPrograms) {
    struct Case {
        std::map<QString, QStringList> permissions;
        bool allows;
    };
    // A missing entry, an empty list and a "yes" stored for another application all count as
    // refusal.
    const Case cases[] = {
        {{{"", {"yes"}}}, true},
        {{{"", {"no"}}}, false},
        {{{"", {}}}, false},
        {{{"org.example.Other", {"yes"}}}, false},
        {{}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(DesktopPortal::allows(c.permissions), c.allows);
}

}  // namespace
}  // namespace quillet
