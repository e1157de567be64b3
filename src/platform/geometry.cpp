#include "platform/geometry.h"

#include <algorithm>
#include <charconv>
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

// Reads up to `wanted` numbers from the text, skipping anything that cannot start one.
std::vector<double> numbers(std::string_view text, size_t wanted) {
    std::vector<double> out;
    size_t i = 0;
    while (i < text.size() && out.size() < wanted) {
        const char c = text[i];
        const bool starts = (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
        if (!starts) {
            ++i;
            continue;
        }
        const char* first = text.data() + i;
        if (c == '+') ++first;
        double v = 0;
        auto [ptr, ec] = std::from_chars(first, text.data() + text.size(), v);
        if (ec == std::errc()) {
            out.push_back(v);
            i = static_cast<size_t>(ptr - text.data());
        } else {
            ++i;
        }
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
    if (n.empty()) return std::nullopt;
    n.resize(2, 0.0);
    return Size{n[0], n[1]};
}

std::optional<Rect> rectFromString(std::string_view text) {
    auto n = numbers(text, 4);
    if (n.empty()) return std::nullopt;
    n.resize(4, 0.0);
    return Rect(n[0], n[1], n[2], n[3]);
}

}  // namespace quillet
