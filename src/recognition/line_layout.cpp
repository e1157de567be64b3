#include "recognition/line_layout.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace quillet {

namespace {

// A box whose height is under this part of the usual line height holds only marks.
constexpr double kMarksHeight = 0.45;
// Marks join a line when the gap between them is at most this part of the line height.
constexpr double kMarksGap = 0.5;
// Two boxes are one row when they overlap over this part of the lower one's height.
constexpr double kSameRow = 0.5;
// A line at the crop's edge lower than this part of the usual height was cut by the edge (a
// line of lowercase letters without ascenders or descenders is about half as high as others).
constexpr double kCutHeight = 0.45;
// A line at the edge lower than this part of the usual height may be cut (an edge that cuts
// only the tops of capitals and ascenders off a line with descenders leaves most of its height).
constexpr double kLowerThanUsual = 0.9;
// Rows this close to the edge count as touching it.
constexpr int kEdgeRows = 2;
// A box this many times the usual line height or taller holds more than one line.
constexpr double kSeveralLines = 1.7;

bool atEdgeThatMayCut(const LineBox& line, const CropRows& rows) {
    return (rows.topMayCut && line.top <= kEdgeRows) ||
           (rows.bottomMayCut && line.bottom >= rows.height - kEdgeRows);
}

LineBox united(const LineBox& a, const LineBox& b) {
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

int overlap(const LineBox& a, const LineBox& b) {
    return std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
}

// The median height of the boxes that are not marks; 0 without boxes.
double usualHeight(const std::vector<LineBox>& boxes) {
    std::vector<int> heights;
    for (const auto& b : boxes) heights.push_back(b.height());
    if (heights.empty()) return 0;
    std::sort(heights.begin(), heights.end());
    const int tallest = heights.back();
    std::erase_if(heights, [&](int h) { return h < tallest * kMarksHeight; });
    return heights[(heights.size() - 1) / 2];
}

// Ink in a row between two lines is at most this part of the box's average row: a heading in
// a larger font has no such row and stays whole.
constexpr double kGapInk = 0.15;

// Splits a box of `parts` lines at the rows with the least ink near the even cuts; the box
// itself when some cut finds no row nearly free of ink.
std::vector<LineBox> split(const LineBox& box, int parts, const std::vector<int>& rowInk) {
    const int last = std::min(box.bottom, static_cast<int>(rowInk.size()));
    long total = 0;
    for (int y = box.top; y < last; ++y) total += rowInk[y];
    const double average = static_cast<double>(total) / box.height();
    std::vector<LineBox> out;
    const double step = static_cast<double>(box.height()) / parts;
    int top = box.top;
    for (int k = 1; k < parts; ++k) {
        const int ideal = box.top + static_cast<int>(std::lround(step * k));
        const int reach = static_cast<int>(step / 4);
        int cut = ideal;
        for (int y = std::max(top + 1, ideal - reach); y <= std::min(box.bottom - 1, ideal + reach);
             ++y) {
            if (y < last && (cut >= last || rowInk[y] < rowInk[cut])) cut = y;
        }
        if (cut >= last || rowInk[cut] > average * kGapInk) return {box};
        out.push_back({box.left, top, box.right, cut});
        top = cut;
    }
    out.push_back({box.left, top, box.right, box.bottom});
    return out;
}

// Bands of rows with ink: a row is empty when its ink is at most kEmptyRow of the median inked
// row (a window border's column leaves a little ink in every row).
constexpr double kEmptyRow = 0.1;
// A band lower than this part of the tallest band holds marks or specks, not a line.
constexpr double kBandMarks = 0.3;
// A band at least this part of the usual band height is a line of its own.
constexpr double kFullBand = 0.6;

struct Band {
    int top = 0;
    int bottom = 0;  // exclusive
    int height() const { return bottom - top; }
};

std::vector<Band> inkBands(const std::vector<int>& rowInk) {
    std::vector<int> inked;
    for (int v : rowInk)
        if (v > 0) inked.push_back(v);
    if (inked.empty()) return {};
    std::nth_element(inked.begin(), inked.begin() + inked.size() / 2, inked.end());
    const double empty = inked[inked.size() / 2] * kEmptyRow;
    std::vector<Band> bands;
    const int rows = static_cast<int>(rowInk.size());
    for (int y = 0; y < rows;) {
        if (rowInk[y] <= empty) {
            ++y;
            continue;
        }
        Band b{y, y};
        while (b.bottom < rows && rowInk[b.bottom] > empty) ++b.bottom;
        bands.push_back(b);
        y = b.bottom;
    }
    return bands;
}

// The median height of the bands that are not marks; 0 without bands.
double usualBand(const std::vector<Band>& bands) {
    std::vector<int> heights;
    for (const auto& b : bands) heights.push_back(b.height());
    if (heights.empty()) return 0;
    std::sort(heights.begin(), heights.end());
    const int tallest = heights.back();
    std::erase_if(heights, [&](int h) { return h < tallest * kBandMarks; });
    return heights[(heights.size() - 1) / 2];
}

bool higher(const LineBox& a, const LineBox& b) { return a.top < b.top; }

// The boxes top to bottom, those of one row of text united.
std::vector<LineBox> oneRowEach(std::vector<LineBox> boxes) {
    std::sort(boxes.begin(), boxes.end(), higher);
    std::vector<LineBox> rows;
    for (const auto& b : boxes) {
        if (!rows.empty()) {
            LineBox& last = rows.back();
            const int lower = std::min(last.height(), b.height());
            if (overlap(last, b) >= lower * kSameRow) {
                last = united(last, b);
                continue;
            }
        }
        rows.push_back(b);
    }
    return rows;
}

}  // namespace

std::vector<LineBox> textLines(std::vector<LineBox> boxes, const CropRows& crop,
                               const std::vector<int>& rowInk) {
    std::erase_if(boxes, [](const LineBox& b) { return b.width() <= 0 || b.height() <= 0; });
    std::vector<LineBox> rows = oneRowEach(std::move(boxes));

    // The bands of ink tell the height of a line where the layout analysis took several lines
    // for one box (its tallest box then looks like the only full line).
    const std::vector<Band> bands = inkBands(rowInk);
    const double band = usualBand(bands);
    auto usualOf = [&](const std::vector<LineBox>& boxes) {
        const double h = usualHeight(boxes);
        return band > 0 ? std::min(h, band) : h;
    };

    // Marks to their line: the nearer neighbour, when close enough.
    const double usual = usualOf(rows);
    std::vector<LineBox> lines;
    std::vector<bool> marks;
    for (const auto& r : rows) {
        lines.push_back(r);
        marks.push_back(r.height() < usual * kMarksHeight);
    }
    for (std::size_t i = 0; i < lines.size();) {
        if (!marks[i] || lines.size() == 1) {
            ++i;
            continue;
        }
        // Gaps to the neighbours; overlapping ones count as touching.
        const double near = usual * kMarksGap;
        std::optional<int> above, below;
        if (i > 0) above = std::max(0, lines[i].top - lines[i - 1].bottom);
        if (i + 1 < lines.size()) below = std::max(0, lines[i + 1].top - lines[i].bottom);
        std::size_t into = lines.size();
        if (above && *above <= near && (!below || *below > near || *above <= *below))
            into = i - 1;
        else if (below && *below <= near)
            into = i + 1;
        if (into == lines.size()) {
            ++i;
            continue;
        }
        lines[into] = united(lines[into], lines[i]);
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
        marks.erase(marks.begin() + static_cast<std::ptrdiff_t>(i));
    }

    // Lines cut by the selection's top or bottom edge, and boxes of several lines.
    const double height = usualOf(lines);
    std::vector<LineBox> out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const LineBox& l = lines[i];
        const bool atEdge = atEdgeThatMayCut(l, crop);
        if (lines.size() > 1 && atEdge && l.height() < height * kCutHeight) continue;
        const int parts = static_cast<int>(std::lround(l.height() / height));
        if (!rowInk.empty() && l.height() >= height * kSeveralLines && parts > 1) {
            // Between bands of ink of a line's height, else at the emptiest rows.
            std::vector<Band> inside;
            for (const auto& b : bands)
                if (b.height() >= band * kFullBand && b.top >= l.top && b.bottom <= l.bottom)
                    inside.push_back(b);
            if (inside.size() > 1) {
                int top = l.top;
                for (std::size_t k = 0; k + 1 < inside.size(); ++k) {
                    const int cut = (inside[k].bottom + inside[k + 1].top) / 2;
                    out.push_back({l.left, top, l.right, cut});
                    top = cut;
                }
                out.push_back({l.left, top, l.right, l.bottom});
                continue;
            }
            if (lines.size() > 1) {
                for (const auto& part : split(l, parts, rowInk)) out.push_back(part);
                continue;
            }
        }
        out.push_back(l);
    }

    // Boxes of two lines each that overlap by one (the layout analysis makes them of small
    // Hangul lines) give each line twice when split: such parts are one row.
    out = oneRowEach(std::move(out));

    // A band of ink of a line's height that no line covers is a line the layout analysis
    // missed (it happens to short Arabic lines): it is read across the other lines' width.
    if (out.empty()) return out;
    LineBox across = out.front();
    for (const auto& l : out) across = united(across, l);
    for (const auto& b : bands) {
        if (b.height() < band * kFullBand) continue;
        const LineBox candidate{across.left, b.top, across.right, b.bottom};
        const bool covered = std::any_of(
            out.begin(), out.end(), [&](const LineBox& l) { return overlap(l, candidate) > 0; });
        if (!covered) out.push_back(candidate);
    }
    std::sort(out.begin(), out.end(), higher);
    return out;
}

std::vector<bool> possiblyCut(const std::vector<LineBox>& lines, const CropRows& rows) {
    const double usual = usualHeight(lines);
    std::vector<bool> out;
    for (const auto& l : lines)
        out.push_back(lines.size() > 1 && atEdgeThatMayCut(l, rows) &&
                      l.height() < usual * kLowerThanUsual);
    return out;
}

}  // namespace quillet
