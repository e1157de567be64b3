/*
 * Checks the text form of sizes and rectangles, and the containment and intersection of
 * rectangles. Writing has one exact format, while reading accepts looser text but gives nothing
 * when a number lies out of range. What is written must read back equal.
 */
#include "platform/geometry.h"

#include <gtest/gtest.h>

namespace quillet {
namespace {

TEST(GeometryText, WritesSizesAndRectsAsTheDesktopDoes) {
    EXPECT_EQ(toString(Size{412, 300}), "{412, 300}");
    EXPECT_EQ(toString(Size{12.5, 0}), "{12.5, 0}");
    EXPECT_EQ(toString(Rect(120, 300, 380, 420)), "{{120, 300}, {380, 420}}");
    // Negative zero is written as plain 0.
    EXPECT_EQ(toString(Rect(-1920, -0.0, 1.25, 2)), "{{-1920, 0}, {1.25, 2}}");
}

// Braces, commas and spaces are optional. A missing second number counts as 0, so "{412}" is 412
// by 0, but text without any number is absent.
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

// Numbers that are no coordinate make the whole text absent; any length reads in one pass
// (a million digits once took hours).
TEST(GeometryText, NumbersBeyondAnyScreenReadAsAbsent) {
    const std::string digits(1000000, '1');
    // Underflow is refused like overflow: 1e-400 does not quietly become 0.
    const std::string cases[] = {
        "{nan, 300}",
        "{300, inf}",
        "{{1e308, -1e308}, {nan, inf}}",
        "{1e400, 1}",
        "{1e-400, 1}",
        "{2147483647, 1}",
        "{1000001, 1}",
        "{" + digits + ", 300}",
        "{0." + digits + "e" + digits + ", 300}",
    };
    for (const std::string& c : cases) {
        // The label is cut to 40 characters, or a failure would print a million digits.
        EXPECT_EQ(sizeFromString(c), std::nullopt) << c.substr(0, 40);
        EXPECT_EQ(rectFromString(c), std::nullopt) << c.substr(0, 40);
    }
    // The limit of 1,000,000 is inclusive in both directions; 1000001 above is refused.
    EXPECT_EQ(sizeFromString("{1000000, -1000000}"), (Size{1e6, -1e6}));
    EXPECT_EQ(sizeFromString("{" + std::string(1000000, ' ') + "5}"), (Size{5, 0}));
    // A run of minus signs counts as one sign, not as alternating ones.
    EXPECT_EQ(sizeFromString("{" + std::string(1000000, '-') + "5, 300}"), (Size{-5, 300}));
}

TEST(Geometry, ContainsAndIntersection) {
    const Rect screen(0, 0, 100, 100);
    EXPECT_TRUE(screen.contains(Rect(0, 0, 100, 100)));
    EXPECT_TRUE(screen.contains(Rect(10, 10, 5, 5)));
    EXPECT_FALSE(screen.contains(Rect(90, 10, 20, 5)));
    // The rectangle reaches x = 110, so 10 of its 20 units of width are left inside the screen.
    EXPECT_EQ(screen.intersection(Rect(90, 10, 20, 5)), Rect(90, 10, 10, 5));
    EXPECT_TRUE(screen.intersection(Rect(200, 0, 5, 5)).isEmpty());
}

}  // namespace
}  // namespace quillet
