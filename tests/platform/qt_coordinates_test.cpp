#include "adapters/qt/qt_coordinates.h"

#include <gtest/gtest.h>

namespace quillet {
namespace {

TEST(QtCoordinates, ConvertsBetweenTopLeftAndBottomLeft) {
    const QRect primary(0, 0, 1920, 1080);
    // A 100x50 rectangle at the top-left corner of the primary screen.
    EXPECT_EQ(toGlobal(QRectF(0, 0, 100, 50), primary), Rect(0, 1030, 100, 50));
    // A screen left of the primary one has negative x; one above it has y >= 1080.
    EXPECT_EQ(toGlobal(QRectF(-1920, 0, 1920, 1080), primary), Rect(-1920, 0, 1920, 1080));
    EXPECT_EQ(toGlobal(QRectF(0, -1080, 1920, 1080), primary), Rect(0, 1080, 1920, 1080));
    // A primary screen that is not at Qt's origin.
    EXPECT_EQ(toGlobal(QRectF(1920, 0, 1920, 1080), QRect(1920, 0, 1920, 1080)),
              Rect(0, 0, 1920, 1080));
    for (const Rect& g : {Rect(10, 20, 30, 40), Rect(-1900, 5, 7.5, 8), Rect(0, 2000, 1, 1)}) {
        EXPECT_EQ(toGlobal(toQt(g, primary), primary), g);
    }
}

}  // namespace
}  // namespace quillet
