/*
 * Compares the Qt adapters for screens, display ids, grabs and images with what Qt itself reports,
 * using the real screens of the running session. A QGuiApplication with at least one screen must
 * therefore exist before the tests run. Ids tie the parts together: the screen list hands them
 * out, and a lookup leads from an id back to its QScreen.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include "adapters/qt/qt_coordinates.h"
#include "adapters/qt/qt_display_grab.h"
#include "adapters/qt/qt_image.h"
#include "adapters/qt/qt_screen_id.h"
#include "adapters/qt/qt_screen_list.h"

namespace quillet {
namespace {

TEST(QtScreenListTest, ListsQtScreensInOrderWithGlobalFramesAndStableIds) {
    QtScreenList list;
    const auto screens = list.screens();
    const auto qtScreens = QGuiApplication::screens();
    ASSERT_EQ(screens.size(), static_cast<std::size_t>(qtScreens.size()));
    // Without a screen the loop below would check nothing and still pass.
    ASSERT_FALSE(screens.empty());
    for (int i = 0; i < qtScreens.size(); ++i) {
        EXPECT_EQ(screens[i].frame, toGlobal(QRectF(qtScreens[i]->geometry())));
        ASSERT_TRUE(screens[i].displayId.has_value());
        EXPECT_EQ(*screens[i].displayId, screenDisplayId(qtScreens[i]));
        // The id must lead back to the very same QScreen, which also fails if two screens share an
        // id.
        EXPECT_EQ(screenForDisplayId(*screens[i].displayId), qtScreens[i]);
    }
    // The primary screen's frame starts at the global origin.
    const auto main = list.mainScreen();
    ASSERT_TRUE(main.has_value());
    EXPECT_EQ(main->frame.origin, (Point{0, 0}));
}

// The id is a function of the output's name alone (FNV-1a, 32 bits): the same output has the
// same id in every run, and other outputs have other ids.
TEST(QtScreenIdTest, IdsAreFnv1aOfTheOutputName) {
    // For "a" the hash is (0x811c9dc5 xor 0x61) * 0x01000193, kept to 32 bits: 0xe40c292c.
    const struct {
        const char* name;
        quint32 id;
    } rows[] = {
        {"", 0x811c9dc5u},       {"a", 0xe40c292cu},    {"foobar", 0xbf9cf968u},
        {"HDMI-1", 0x1d804bc5u}, {"DP-2", 0x1ebad90au}, {"M0", 0x12df85f8u},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(displayIdForName(QString::fromUtf8(row.name)), row.id);
    }
    const QScreen* screen = QGuiApplication::screens().front();
    EXPECT_EQ(screenDisplayId(screen), displayIdForName(screen->name()));
}

TEST(QtDisplayGrabTest, UnknownDisplayGivesNone) {
    QtDisplayGrab grab;
    // Counts up from 1 to the first id that belongs to no connected screen, since a fixed number
    // could match a real one.
    std::uint32_t unknown = 1;
    while (screenForDisplayId(unknown)) ++unknown;
    EXPECT_FALSE(grab.grab(unknown, Rect(0, 0, 10, 10)).has_value());
}

TEST(QtImageTest, ConvertsToRgbaRowsWithScale) {
    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(QColor(10, 20, 30, 255));
    // The last pixel differs in alpha, so the check at byte (1 * 3 + 2) * 4 + 3 = 23 shows that
    // rows and columns keep their order.
    image.setPixelColor(2, 1, QColor(200, 100, 50, 128));
    image.setDevicePixelRatio(2);
    const Image out = toImage(image);
    ASSERT_EQ(out.width, 3);
    ASSERT_EQ(out.height, 2);
    EXPECT_EQ(out.scale, 2.0);
    // 3 * 2 pixels of 4 bytes, with no padding between rows. The ratio of 2 is reported as scale
    // and leaves the pixel size alone.
    ASSERT_EQ(out.rgba.size(), 24u);
    EXPECT_EQ(out.rgba[0], 10);
    EXPECT_EQ(out.rgba[1], 20);
    EXPECT_EQ(out.rgba[2], 30);
    EXPECT_EQ(out.rgba[3], 255);
    EXPECT_EQ(out.rgba[(1 * 3 + 2) * 4 + 3], 128);
    EXPECT_TRUE(toImage(QImage()).isNull());
}

}  // namespace
}  // namespace quillet
