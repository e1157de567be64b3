#include "capture/line_marks.h"

#include "capture/ink_components.h"

#include <algorithm>

namespace quillet {

namespace {

using Piece = InkBox;

// Pieces smaller than this many pixels are specks, not marks.
constexpr int kSpeckArea = 3;
// A piece at least this share of the tallest one's height is a letter's body.
constexpr double kBodyShare = 0.4;
// Letters it takes to tell a line's x-height and baseline.
constexpr std::size_t kFewestLetters = 2;
// Ink this share of the x-height below the baseline reaches below it.
constexpr double kBelowReach = 0.15;
// A mark above the letters is at most this share of the x-height high.
constexpr double kMarkHeight = 0.7;

// The pieces of ink of rows [top, bottom), specks left out.
std::vector<Piece> piecesOfInk(const GreyImage& image, int threshold, int top, int bottom) {
    const InkComponents c = inkComponents(image, {0, top, image.width, bottom}, threshold);
    std::vector<Piece> pieces;
    for (std::size_t k = 0; k < c.boxes.size(); ++k) {
        const InkBox& b = c.boxes[k];
        if (c.areas[k] >= kSpeckArea) pieces.push_back({b.left, b.top, b.right, b.bottom});
    }
    return pieces;
}

int median(std::vector<int> values) {
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

}  // namespace

std::optional<LineMarks> findLineMarks(const GreyImage& image, int threshold, int top, int bottom) {
    top = std::clamp(top, 0, image.height);
    bottom = std::clamp(bottom, top, image.height);
    std::vector<Piece> pieces = piecesOfInk(image, threshold, top, bottom);
    // Pieces cut by the rows' ends belong to the lines above and below.
    std::erase_if(pieces, [&](const Piece& p) { return p.top == top || p.bottom == bottom; });
    int tallest = 0;
    for (const auto& p : pieces) tallest = std::max(tallest, p.height());
    std::vector<int> tops, bottoms;
    for (const auto& p : pieces) {
        if (p.height() < tallest * kBodyShare) continue;
        tops.push_back(p.top);
        bottoms.push_back(p.bottom);
    }
    if (tops.size() < kFewestLetters) return std::nullopt;
    // Most letters sit on the baseline, and most are lowercase letters without ascenders.
    const int xTop = median(tops), baseline = median(bottoms);
    const int xHeight = baseline - xTop;
    if (xHeight <= 0) return std::nullopt;

    LineMarks marks;
    marks.xHeight = xHeight;
    std::sort(pieces.begin(), pieces.end(),
              [](const Piece& a, const Piece& b) { return a.left < b.left; });
    std::vector<char> deep(static_cast<std::size_t>(image.width), 0);
    const int reach = baseline + std::max(2, static_cast<int>(xHeight * kBelowReach));
    for (const auto& p : pieces) {
        if (p.bottom <= xTop && p.height() <= xHeight * kMarkHeight)
            marks.above.push_back({p.left, p.right});
        if (p.bottom > reach)
            for (int x = p.left; x < p.right; ++x) {
                for (int y = std::max(reach, p.top); y < p.bottom && !deep[x]; ++y)
                    deep[x] = image.at(x, y) < threshold;
            }
    }
    for (int x = 0; x < image.width; ++x) {
        if (!deep[x]) continue;
        if (!marks.below.empty() && marks.below.back().right == x)
            ++marks.below.back().right;
        else
            marks.below.push_back({x, x + 1});
    }
    return marks;
}

}  // namespace quillet
