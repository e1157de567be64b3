#pragma once
// The pieces of ink of a grey image: 8-connected pixels darker than a threshold.
#include <cstddef>
#include <vector>

#include "capture/screen_text_image.h"

namespace quillet {

struct InkBox {
    int left = 0, top = 0, right = 0, bottom = 0;  // exclusive right and bottom
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

struct InkComponents {
    InkBox window;
    std::vector<int> label;     // per pixel of the window: 0 without ink, else k for boxes[k - 1]
    std::vector<InkBox> boxes;  // of each piece
    std::vector<int> areas;     // pixels of each piece

    int at(int x, int y) const {
        return label[static_cast<std::size_t>(y - window.top) * window.width() + (x - window.left)];
    }
};

// The 8-connected pieces of pixels darker than `threshold` inside `window`.
InkComponents inkComponents(const GreyImage& image, const InkBox& window, int threshold);

}  // namespace quillet
