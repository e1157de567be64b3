#pragma once
#include <cstdint>
#include <vector>

namespace quillet {

// A captured picture: 8-bit RGBA, rows top to bottom, no padding between rows.
// `scale` is the screen's pixel density (device pixels per point) it was grabbed at.
struct Image {
    int width = 0;
    int height = 0;
    double scale = 1.0;
    std::vector<std::uint8_t> rgba;

    bool isNull() const { return width <= 0 || height <= 0; }
};

}  // namespace quillet
