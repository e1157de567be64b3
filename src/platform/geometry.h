#pragma once
// Points, sizes and rectangles in double-precision points.
//
// The logic works in global coordinates: origin at the bottom-left corner of the primary
// screen, y growing upwards, so a screen left of the primary one has negative x and a
// rectangle's `origin` is its bottom-left corner. Qt's top-left, y-down virtual desktop is
// converted in one place only (platform/qt_coordinates.h).
#include <optional>
#include <string>
#include <string_view>

namespace quillet {

struct Point {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    double width = 0;
    double height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    Point origin;
    Size size;

    Rect() = default;
    Rect(double x, double y, double w, double h) : origin{x, y}, size{w, h} {}
    Rect(Point o, Size s) : origin(o), size(s) {}

    double minX() const { return origin.x; }
    double minY() const { return origin.y; }
    double maxX() const { return origin.x + size.width; }
    double maxY() const { return origin.y + size.height; }
    double midX() const { return origin.x + size.width / 2; }
    double midY() const { return origin.y + size.height / 2; }
    double width() const { return size.width; }
    double height() const { return size.height; }
    bool isEmpty() const { return size.width <= 0 || size.height <= 0; }

    // True when `other` lies entirely inside this rectangle (edges may touch).
    bool contains(const Rect& other) const;
    // The common part of both rectangles; empty (zero size) when they do not overlap.
    Rect intersection(const Rect& other) const;

    friend bool operator==(const Rect&, const Rect&) = default;
};

// Text forms as the original desktop writes them: "{412, 300}" and "{{120, 300}, {380, 420}}".
// Numbers are written in their shortest form ("412", "12.5").
std::string toString(const Size& size);
std::string toString(const Rect& rect);

// No screen arrangement reaches this far; stored numbers beyond it are read as absent.
inline constexpr double kLargestCoordinate = 1e6;

// Lenient readers: whitespace anywhere, any number of braces, numbers separated by commas or
// spaces. Missing numbers are zero (as the original desktop reads them); a text that holds
// no number at all, or a number that is not finite or beyond kLargestCoordinate, gives
// nothing.
std::optional<Size> sizeFromString(std::string_view text);
std::optional<Rect> rectFromString(std::string_view text);

}  // namespace quillet
