#include "platform/geometry.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

namespace quillet {

bool Rect::contains(const Rect& o) const {
    return o.minX() >= minX() && o.maxX() <= maxX() && o.minY() >= minY() && o.maxY() <= maxY();
}

Rect Rect::intersection(const Rect& o) const {
    const double x1 = std::max(minX(), o.minX());
    const double y1 = std::max(minY(), o.minY());
    const double x2 = std::min(maxX(), o.maxX());
    const double y2 = std::min(maxY(), o.maxY());
    if (x2 <= x1 || y2 <= y1) return Rect(x1, y1, 0, 0);
    return Rect(x1, y1, x2 - x1, y2 - y1);
}

namespace {

std::string number(double v) {
    if (v == 0) v = 0;  // no "-0"
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    if (ec != std::errc()) {
        std::snprintf(buf, sizeof buf, "%g", v);
        return buf;
    }
    return std::string(buf, end);
}

// Reads up to `wanted` numbers from the text, skipping anything that cannot start one; each
// character is looked at a bounded number of times, so any length reads in linear time.
// Nothing when a number is not finite ("nan", "inf", beyond the range of a double either way)
// or lies beyond kLargestCoordinate: such a text holds no place or size on any screen.
std::optional<std::vector<double>> numbers(std::string_view text, size_t wanted) {
    std::vector<double> out;
    size_t i = 0;
    const char* const end = text.data() + text.size();
    while (i < text.size() && out.size() < wanted) {
        const char c = text[i];
        const bool starts = (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' ||
                            c == 'n' || c == 'N' || c == 'i' || c == 'I';
        if (!starts) {
            ++i;
            continue;
        }
        const char* first = text.data() + i;
        if (c == '+') ++first;
        double v = 0;
        auto [ptr, ec] = std::from_chars(first, end, v);
        if (ec == std::errc::result_out_of_range) return std::nullopt;
        if (ec != std::errc()) {
            ++i;
            continue;
        }
        if (!std::isfinite(v) || std::fabs(v) > kLargestCoordinate) return std::nullopt;
        out.push_back(v);
        i = static_cast<size_t>(ptr - text.data());
    }
    return out;
}

}  // namespace

std::string toString(const Size& s) {
    return "{" + number(s.width) + ", " + number(s.height) + "}";
}

std::string toString(const Rect& r) {
    return "{{" + number(r.origin.x) + ", " + number(r.origin.y) + "}, {" + number(r.size.width) +
           ", " + number(r.size.height) + "}}";
}

std::optional<Size> sizeFromString(std::string_view text) {
    auto n = numbers(text, 2);
    if (!n || n->empty()) return std::nullopt;
    n->resize(2, 0.0);
    return Size{(*n)[0], (*n)[1]};
}

std::optional<Rect> rectFromString(std::string_view text) {
    auto n = numbers(text, 4);
    if (!n || n->empty()) return std::nullopt;
    n->resize(4, 0.0);
    return Rect((*n)[0], (*n)[1], (*n)[2], (*n)[3]);
}

}  // namespace quillet
