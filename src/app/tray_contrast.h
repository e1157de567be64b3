#pragma once
// The colour of a monochrome tray icon on a panel that does not say which colour its icons
// should have: chosen from the panel's own pixels around the icon, so that the icon always
// stands out from what is really behind it.
#include <cstdint>
#include <optional>
#include <vector>

namespace quillet {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Relative luminance (sRGB, 0 for black to 1 for white).
double relativeLuminance(Rgb colour);

// The typical colour of a panel's pixels: the per-channel median, which ignores the odd
// pixel of a neighbouring icon or a gradient's edge. Nothing for no pixels.
std::optional<Rgb> typicalColour(std::vector<Rgb> pixels);

// The icon colour for a background: a light grey on dark panels, a dark grey on light ones,
// whichever has the larger contrast ratio with it.
Rgb contrastingForeground(Rgb background);

}  // namespace quillet
