#include "app/tray_contrast.h"

#include <gtest/gtest.h>

namespace quillet {
namespace {

constexpr Rgb kLight{0xF2, 0xF2, 0xF2};
constexpr Rgb kDark{0x1E, 0x1E, 0x1E};

// Panels as they come: the dark defaults of tint2 and GNOME, trayer's tints, Xfce's and
// KDE's light and mid-grey looks, saturated theme colours.
TEST(TrayContrast, IconColourStandsOutFromThePanel) {
    struct Case {
        const char* panel;
        Rgb background;
        Rgb ink;
    };
    const Case cases[] = {
        {"black", {0, 0, 0}, kLight},
        {"tint2 default", {0x00, 0x00, 0x00}, kLight},
        {"trayer dark tint", {0x33, 0x33, 0x33}, kLight},
        {"trayer light tint", {0xDD, 0xDD, 0xDD}, kDark},
        {"white", {0xFF, 0xFF, 0xFF}, kDark},
        {"mid grey", {0x80, 0x80, 0x80}, kDark},  // just above the crossing point
        {"dark grey", {0x60, 0x60, 0x60}, kLight},
        {"saturated blue", {0x1C, 0x3F, 0xAA}, kLight},
        {"yellow", {0xF0, 0xD0, 0x20}, kDark},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.panel);
        const Rgb ink = contrastingForeground(c.background);
        EXPECT_EQ(ink, c.ink);
        // Whichever ink is chosen, the luminance gap is one an eye sees at 18 px.
        const double gap = std::abs(relativeLuminance(ink) - relativeLuminance(c.background));
        EXPECT_GT(gap, 0.15);
    }
}

TEST(TrayContrast, TypicalColourIgnoresAMinorityOfOtherPixels) {
    EXPECT_EQ(typicalColour({}), std::nullopt);
    std::vector<Rgb> ring(40, Rgb{0x33, 0x33, 0x33});
    // A neighbouring icon's bright pixels and a gradient's edge do not move it.
    for (int i = 0; i < 12; ++i) ring.push_back(Rgb{0xFF, 0xFF, 0xFF});
    ring.push_back(Rgb{0x30, 0x34, 0x36});
    EXPECT_EQ(typicalColour(ring), (Rgb{0x33, 0x33, 0x33}));
    EXPECT_EQ(typicalColour({Rgb{10, 200, 30}}), (Rgb{10, 200, 30}));
}

}  // namespace
}  // namespace quillet
