#include "capture/quote_shape.h"

#include "capture/ink_components.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quillet {

namespace {

// Below this difference between the ground and the darkest ink nothing is read.
constexpr int kLeastContrast = 48;
// A tick is at most this part of the line's ink height and starts in its top part.
constexpr double kTallestTick = 0.55;
constexpr double kTickStart = 0.3;
// Columns searched beside the box, of the line's ink height: a box may cut a mark.
constexpr double kBoxReach = 0.25;
// A tick of fewer rows is too small to have a shape.
constexpr int kLeastTickRows = 5;
// How far the centres of a tick's rows move about, against how wide its rows are: an upright
// tick's rows are all alike (below kUpright), a curly one's move (above kCurly); between the
// two the pixels do not tell (a comma shape whose tail goes straight down, drawn small).
constexpr double kUpright = 0.02;
constexpr double kCurly = 0.15;
// The skew of a curly tick's weight over its rows: at the top (a tail below) or at the bottom.
constexpr double kSkew = 0.05;

using Window = InkBox;

// `w` narrowed to the rows that hold ink (pixels darker than `threshold`); no rows without ink.
Window inkRows(const GreyImage& image, const Window& w, int threshold) {
    int first = -1, last = -1;
    for (int y = w.top; y < w.bottom; ++y)
        for (int x = w.left; x < w.right; ++x)
            if (image.at(x, y) < threshold) {
                if (first < 0) first = y;
                last = y;
                break;
            }
    if (first < 0) return {w.left, w.top, w.right, w.top};
    return {w.left, first, w.right, last + 1};
}

// One tick of a mark: components of the line (a thin tail may come apart from its blob).
struct Mark {
    std::vector<int> labels;
    Window box;
};

// What the grey weight of a tick says about its shape.
struct TickShape {
    int rows = 0;
    double shift = 0;  // spread of its rows' centres over the spread of the ink within the rows
    double skew = 0;   // of its weight over the rows: positive with the weight at the top
};

// The tick's grey weight, its antialiased rim included: the pixels of its box and one more
// around it that belong to no other component.
TickShape shapeOf(const GreyImage& image, const InkComponents& c, const Mark& mark, int ground) {
    const Window& w = c.window;
    const Window& b = mark.box;
    const int x0 = std::max(b.left - 1, w.left), x1 = std::min(b.right + 1, w.right);
    const int y0 = std::max(b.top - 1, w.top), y1 = std::min(b.bottom + 1, w.bottom);
    const int cols = x1 - x0;
    std::vector<double> weights(static_cast<std::size_t>(cols) * (y1 - y0), 0);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const int l = c.at(x, y);
            if (l == 0 || std::find(mark.labels.begin(), mark.labels.end(), l) != mark.labels.end())
                weights[static_cast<std::size_t>(y - y0) * cols + (x - x0)] =
                    std::max(0, ground - image.at(x, y));
        }
    auto weight = [&](int x, int y) {
        return weights[static_cast<std::size_t>(y - y0) * cols + (x - x0)];
    };
    // Each row's weight and centre.
    std::vector<double> mass(static_cast<std::size_t>(y1 - y0), 0), centre(mass.size(), 0);
    double total = 0, sx = 0, sy = 0;
    for (int y = y0; y < y1; ++y) {
        double m = 0, mx = 0;
        for (int x = x0; x < x1; ++x) {
            const double v = weight(x, y);
            m += v;
            mx += v * x;
        }
        mass[y - y0] = m;
        centre[y - y0] = m > 0 ? mx / m : 0;
        total += m;
        sx += mx;
        sy += m * y;
    }
    TickShape s{b.height()};
    if (total <= 0) return s;
    const double cx = sx / total, cy = sy / total;
    double between = 0, within = 0, yy = 0, yyy = 0;
    for (int y = y0; y < y1; ++y) {
        const double m = mass[y - y0], c0 = centre[y - y0], dy = y - cy;
        between += m * (c0 - cx) * (c0 - cx);
        for (int x = x0; x < x1; ++x) within += weight(x, y) * (x - c0) * (x - c0);
        yy += m * dy * dy;
        yyy += m * dy * dy * dy;
    }
    if (within <= 0 || yy <= 0) return s;
    s.shift = std::sqrt(between / within);
    const double sd = std::sqrt(yy / total);
    s.skew = (yyy / total) / (sd * sd * sd);
    return s;
}

QuoteShape shapeOf(const TickShape& t) {
    if (t.rows < kLeastTickRows) return QuoteShape::unknown;
    if (t.shift < kUpright) return QuoteShape::straight;
    if (t.shift <= kCurly) return QuoteShape::unknown;
    if (t.skew > kSkew) return QuoteShape::closing;
    if (t.skew < -kSkew) return QuoteShape::opening;
    return QuoteShape::curly;
}

// The shapes of up to `count` ticks of the mark at `symbol`, left to right; none when the line
// has no usable ink there.
std::vector<TickShape> ticksAt(const GreyImage& line, const PixelRect& symbol, int count) {
    if (line.pixels.empty() || symbol.right <= symbol.left) return {};
    // The ground and the ink around the mark: the lightest and the darkest grey near it.
    const int reach = std::max(2, line.height / 2);
    const Window near{std::clamp(symbol.left - reach, 0, line.width), 0,
                      std::clamp(symbol.right + reach, 0, line.width), line.height};
    if (near.width() <= 0) return {};
    int ground = 0, ink = 255;
    for (int y = near.top; y < near.bottom; ++y)
        for (int x = near.left; x < near.right; ++x) {
            ground = std::max<int>(ground, line.at(x, y));
            ink = std::min<int>(ink, line.at(x, y));
        }
    if (ground - ink < kLeastContrast) return {};
    const int threshold = (ground + ink + 1) / 2;
    // The line's ink height beside the mark: its letters' top to their bottom.
    const Window rows = inkRows(line, near, threshold);
    const int height = rows.height();
    if (height <= 0) return {};
    const int margin = static_cast<int>(std::lround(height * kBoxReach));
    const Window w{std::clamp(symbol.left - margin, 0, line.width), rows.top,
                   std::clamp(symbol.right + margin, 0, line.width), rows.bottom};
    const InkComponents c = inkComponents(line, w, threshold);
    // Small components at the top of the line, pieces of one above another joined.
    std::vector<Mark> marks;
    for (std::size_t i = 0; i < c.boxes.size(); ++i) {
        const Window& b = c.boxes[i];
        if (b.height() > height * kTallestTick || b.top - rows.top > height * kTickStart) continue;
        const int label = static_cast<int>(i) + 1;
        auto above = std::find_if(marks.begin(), marks.end(), [&](const Mark& m) {
            return m.box.left < b.right && b.left < m.box.right;
        });
        if (above == marks.end()) {
            marks.push_back({{label}, b});
            continue;
        }
        const Window joined{std::min(above->box.left, b.left), std::min(above->box.top, b.top),
                            std::max(above->box.right, b.right),
                            std::max(above->box.bottom, b.bottom)};
        if (joined.height() > height * kTallestTick) continue;
        above->labels.push_back(label);
        above->box = joined;
    }
    // The marks under the box, nearest its middle first: a recognizer's box for a symbol may
    // reach over its neighbours.
    std::erase_if(marks, [&](const Mark& m) {
        return m.box.right <= symbol.left || m.box.left >= symbol.right;
    });
    const int middle = symbol.left + symbol.right;
    std::sort(marks.begin(), marks.end(), [&](const Mark& a, const Mark& b) {
        return std::abs(a.box.left + a.box.right - middle) <
               std::abs(b.box.left + b.box.right - middle);
    });
    if (marks.size() > static_cast<std::size_t>(count)) marks.resize(count);
    std::sort(marks.begin(), marks.end(),
              [](const Mark& a, const Mark& b) { return a.box.left < b.box.left; });
    std::vector<TickShape> ticks;
    for (const Mark& m : marks) ticks.push_back(shapeOf(line, c, m, ground));
    return ticks;
}

struct QuoteMark {
    std::string_view straight, opening, closing;
};
constexpr QuoteMark kSingle{"'", "\u2018", "\u2019"};
constexpr QuoteMark kDouble{"\"", "\u201C", "\u201D"};

const QuoteMark* markOf(std::string_view text) {
    for (const QuoteMark* m : {&kSingle, &kDouble})
        if (text == m->straight || text == m->opening || text == m->closing) return m;
    return nullptr;
}

}  // namespace

QuoteShape quoteShape(const GreyImage& line, const PixelRect& symbol, int ticks) {
    if (ticks <= 0) return QuoteShape::unknown;
    // The two ticks of a double mark may run together into one; either alone has the shape.
    const std::vector<TickShape> found = ticksAt(line, symbol, ticks);
    if (found.empty()) return QuoteShape::unknown;
    const QuoteShape first = shapeOf(found.front());
    for (const TickShape& t : found)
        if (shapeOf(t) != first) return QuoteShape::unknown;
    return first;
}

int quoteTicks(std::string_view text) {
    const QuoteMark* m = markOf(text);
    if (!m) return 0;
    return m == &kSingle ? 1 : 2;
}

bool hasQuoteMark(std::string_view text) {
    for (const QuoteMark* m : {&kSingle, &kDouble})
        for (std::string_view q : {m->straight, m->opening, m->closing})
            if (text.find(q) != std::string_view::npos) return true;
    return false;
}

std::string quoteDrawnAs(std::string_view read, QuoteShape shape, bool opensWord) {
    const QuoteMark* m = markOf(read);
    if (!m || shape == QuoteShape::unknown) return std::string(read);
    if (shape == QuoteShape::straight) return std::string(m->straight);
    // The model sees the words around a curly mark it read: its side stands.
    if (read != m->straight) return std::string(read);
    if (shape == QuoteShape::curly) shape = opensWord ? QuoteShape::opening : QuoteShape::closing;
    return std::string(shape == QuoteShape::opening ? m->opening : m->closing);
}

}  // namespace quillet
