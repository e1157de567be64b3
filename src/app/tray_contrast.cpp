/*
 * Picks one of two fixed greys for an icon by contrast ratio. typicalColour boils pixels down to
 * one colour, and contrastingForeground weighs both inks against a colour such as that. Nothing is
 * kept between calls.
 */
#include "app/tray_contrast.h"

#include <algorithm>
#include <cmath>

namespace quillet {

namespace {

constexpr Rgb kLightInk{0xF2, 0xF2, 0xF2};
constexpr Rgb kDarkInk{0x1E, 0x1E, 0x1E};

double linear(std::uint8_t channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double contrastRatio(double a, double b) {
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// Needs at least one value and reorders them; an even count yields the upper middle, 30 for 10,
// 20, 30, 40.
std::uint8_t median(std::vector<std::uint8_t>& values) {
    auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

}  // namespace

double relativeLuminance(Rgb colour) {
    return 0.2126 * linear(colour.r) + 0.7152 * linear(colour.g) + 0.0722 * linear(colour.b);
}

std::optional<Rgb> typicalColour(std::vector<Rgb> pixels) {
    if (pixels.empty()) return std::nullopt;
    std::vector<std::uint8_t> r, g, b;
    r.reserve(pixels.size());
    g.reserve(pixels.size());
    b.reserve(pixels.size());
    for (const Rgb& p : pixels) {
        r.push_back(p.r);
        g.push_back(p.g);
        b.push_back(p.b);
    }
    return Rgb{median(r), median(g), median(b)};
}

Rgb contrastingForeground(Rgb background) {
    const double l = relativeLuminance(background);
    // A tie goes to the light ink. For a grey of 0x80 the ratios are about 3.5 and 4.2, so the
    // dark one wins.
    return contrastRatio(relativeLuminance(kLightInk), l) >=
                   contrastRatio(relativeLuminance(kDarkInk), l)
               ? kLightInk
               : kDarkInk;
}

}  // namespace quillet
