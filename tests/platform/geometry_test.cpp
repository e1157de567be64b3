#include "platform/geometry.h"

#include <gtest/gtest.h>

namespace quillet {
namespace {

TEST(GeometryText, WritesSizesAndRectsAsTheDesktopDoes) {
    EXPECT_EQ(toString(Size{412, 300}), "{412, 300}");
    EXPECT_EQ(toString(Size{12.5, 0}), "{12.5, 0}");
    EXPECT_EQ(toString(Rect(120, 300, 380, 420)), "{{120, 300}, {380, 420}}");
    EXPECT_EQ(toString(Rect(-1920, -0.0, 1.25, 2)), "{{-1920, 0}, {1.25, 2}}");
}

TEST(GeometryText, ReadsLeniently) {
    struct Case {
        const char* text;
        std::optional<Size> size;
    };
    const Case cases[] = {
        {"{412, 300}", Size{412, 300}},
        {"{412,300}", Size{412, 300}},
        {"  { 412 , 300 }  ", Size{412, 300}},
        {"412 300", Size{412, 300}},
        {"{12.5, -3}", Size{12.5, -3}},
        {"{412}", Size{412, 0}},
        {"", std::nullopt},
        {"garbage", std::nullopt},
        {"{}", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(sizeFromString(c.text), c.size) << c.text;

    EXPECT_EQ(rectFromString("{{120, 300}, {380, 420}}"), Rect(120, 300, 380, 420));
    EXPECT_EQ(rectFromString("{{-1920,-20},{10,20}}"), Rect(-1920, -20, 10, 20));
    EXPECT_EQ(rectFromString(toString(Rect(1.5, 2.25, 3, 4))), Rect(1.5, 2.25, 3, 4));
    EXPECT_EQ(rectFromString("nothing here"), std::nullopt);
}

TEST(Geometry, ContainsAndIntersection) {
    const Rect screen(0, 0, 100, 100);
    EXPECT_TRUE(screen.contains(Rect(0, 0, 100, 100)));
    EXPECT_TRUE(screen.contains(Rect(10, 10, 5, 5)));
    EXPECT_FALSE(screen.contains(Rect(90, 10, 20, 5)));
    EXPECT_EQ(screen.intersection(Rect(90, 10, 20, 5)), Rect(90, 10, 10, 5));
    EXPECT_TRUE(screen.intersection(Rect(200, 0, 5, 5)).isEmpty());
}

}  // namespace
}  // namespace quillet
