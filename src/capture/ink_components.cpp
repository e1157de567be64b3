/*
 * Labels connected dark pixels by flood fill. A row-by-row scan finds an unlabelled ink pixel,
 * gives it the next number and spreads that number to its neighbours through an explicit stack,
 * growing the piece's box and pixel count. Box and area are appended together, so one index serves
 * both.
 */
#include "capture/ink_components.h"

#include <algorithm>
#include <utility>

namespace quillet {

// The window is not clipped to the image here, so it has to lie inside it.
InkComponents inkComponents(const GreyImage& image, const InkBox& w, int threshold) {
    InkComponents c{
        w, std::vector<int>(static_cast<std::size_t>(w.width()) * w.height(), 0), {}, {}};
    auto cell = [&](int x, int y) -> int& {
        return c.label[static_cast<std::size_t>(y - w.top) * w.width() + (x - w.left)];
    };
    std::vector<std::pair<int, int>> stack;
    for (int y = w.top; y < w.bottom; ++y)
        for (int x = w.left; x < w.right; ++x) {
            if (cell(x, y) != 0 || image.at(x, y) >= threshold) continue;
            const int k = static_cast<int>(c.boxes.size()) + 1;
            InkBox box{x, y, x + 1, y + 1};
            int area = 0;
            cell(x, y) = k;
            stack.push_back({x, y});
            while (!stack.empty()) {
                const auto [px, py] = stack.back();
                stack.pop_back();
                ++area;
                box = {std::min(box.left, px), std::min(box.top, py), std::max(box.right, px + 1),
                       std::max(box.bottom, py + 1)};
                for (int ny = std::max(py - 1, w.top); ny <= std::min(py + 1, w.bottom - 1); ++ny)
                    for (int nx = std::max(px - 1, w.left); nx <= std::min(px + 1, w.right - 1);
                         ++nx)
                        if (cell(nx, ny) == 0 && image.at(nx, ny) < threshold) {
                            // Labelled when pushed, not when popped: otherwise several neighbours
                            // could push the same pixel and the area would count it twice.
                            cell(nx, ny) = k;
                            stack.push_back({nx, ny});
                        }
            }
            c.boxes.push_back(box);
            c.areas.push_back(area);
        }
    return c;
}

}  // namespace quillet
