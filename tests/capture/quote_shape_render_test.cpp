// Quote marks drawn by real fonts through Qt, the way screens show them (grey and subpixel
// antialiasing, light and dark, 1x and 2x), prepared as the recognizer's line images are, and
// told straight or curly from their ink.
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "capture/quote_shape.h"
#include "capture/screen_text_image.h"

namespace quillet {
namespace {

struct Rendering {
    int pixelSize;
    bool subpixel;
    int scale;
};

// 10-13 px with subpixel antialiasing, 13-16 px grey, 13 px on a 2x screen.
const std::array<Rendering, 8> kRenderings{{{10, true, 1},
                                            {11, true, 1},
                                            {12, true, 1},
                                            {13, true, 1},
                                            {13, false, 1},
                                            {14, false, 1},
                                            {16, false, 1},
                                            {13, false, 2}}};

struct Line {
    GreyImage image;
    PixelRect mark;  // the advance of the mark, as a recognizer's box for it
};

// "dn" + mark + "ta" in `family`, dark on light or light on dark, turned grey, inverted when
// dark and scaled to a 20 px x-height, as the engine prepares a line.
Line rendered(const QString& family, const Rendering& r, bool dark, const QString& mark) {
    QFont font(family);
    font.setPixelSize(r.pixelSize);
    font.setHintingPreference(r.subpixel ? QFont::PreferVerticalHinting : QFont::PreferFullHinting);
    const QFontMetricsF metrics(font);
    const QString text = "dn" + mark + "ta";
    const int margin = r.pixelSize;
    const int width = static_cast<int>(std::ceil(metrics.horizontalAdvance(text))) + 2 * margin;
    const int height = static_cast<int>(std::ceil(metrics.height())) + margin;
    // Coverage at three times the columns for subpixel rendering, then each colour channel
    // filtered over its own third of the pixel.
    const int thirds = r.subpixel ? 3 : 1;
    QImage coverage(width * r.scale * thirds, height * r.scale, QImage::Format_Alpha8);
    coverage.fill(0);
    {
        QPainter p(&coverage);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.scale(r.scale * thirds, r.scale);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QPointF(margin, margin / 2.0 + metrics.ascent()), text);
    }
    const int ground = dark ? 0x2b : 0xfa, ink = dark ? 0xe0 : 0x20;
    GreyImage grey{width * r.scale, height * r.scale, {}};
    grey.pixels.resize(static_cast<std::size_t>(grey.width) * grey.height);
    static constexpr std::array<int, 5> kFilter{8, 77, 86, 77, 8};
    for (int y = 0; y < grey.height; ++y) {
        const uchar* row = coverage.constScanLine(y);
        for (int x = 0; x < grey.width; ++x) {
            std::array<int, 3> channel{};
            for (int c = 0; c < 3; ++c) {
                int a = row[x];
                if (r.subpixel) {
                    int sum = 0;
                    for (int k = -2; k <= 2; ++k)
                        sum += kFilter[k + 2] *
                               row[std::clamp(3 * x + c + k, 0, coverage.width() - 1)];
                    a = std::min(255, sum / 256);
                }
                channel[c] = (ground * (255 - a) + ink * a) / 255;
            }
            grey.pixels[static_cast<std::size_t>(y) * grey.width + x] = static_cast<std::uint8_t>(
                (channel[0] * 299 + channel[1] * 587 + channel[2] * 114 + 500) / 1000);
        }
    }
    if (dark) invert(grey);
    const double factor =
        std::clamp(20 / estimatedXHeight(textBands(grey, otsuThreshold(grey) + 1)), 1.0, 4.0);
    const double left = (margin + metrics.horizontalAdvance("dn")) * r.scale * factor;
    const double right = (margin + metrics.horizontalAdvance("dn" + mark)) * r.scale * factor;
    Line line{scaled(grey, factor), {}};
    line.mark = {static_cast<int>(left), 0, static_cast<int>(std::ceil(right)), line.image.height};
    return line;
}

QuoteShape shapeIn(const QString& family, const Rendering& r, bool dark, const QString& mark) {
    const Line line = rendered(family, r, dark, mark);
    return quoteShape(line.image, line.mark, quoteTicks(mark.toStdString()));
}

bool curly(QuoteShape s) {
    return s == QuoteShape::curly || s == QuoteShape::opening || s == QuoteShape::closing;
}

std::string nameOf(const QString& family, const Rendering& r, bool dark, const QString& mark) {
    return family.toStdString() + " " + std::to_string(r.pixelSize) + (r.subpixel ? " lcd" : "") +
           (r.scale == 2 ? " 2x" : "") + (dark ? " dark " : " light ") + mark.toStdString();
}

const QStringList kFamilies{
    "DejaVu Sans", "DejaVu Serif",    "DejaVu Sans Mono", "Noto Sans",      "Noto Serif",
    "Noto Mono",   "Nimbus Sans",     "Nimbus Roman",     "Nimbus Mono PS", "P052",
    "C059",        "Liberation Sans", "Liberation Serif", "Liberation Mono"};

QStringList installed(const QStringList& families) {
    QStringList out;
    for (const auto& f : families)
        if (QFontDatabase::hasFamily(f)) out << f;
    return out;
}

// Families whose curly marks are comma shapes or slanted wedges, and the DejaVu families,
// Debian's default fonts (the terminal's too).
const QStringList kShapedCurly{
    "DejaVu Sans",  "DejaVu Serif",   "DejaVu Sans Mono", "Noto Sans", "Noto Serif", "Noto Mono",
    "Nimbus Roman", "Nimbus Mono PS", "Liberation Mono",  "P052",      "C059"};
const QStringList kDejaVu{"DejaVu Sans", "DejaVu Serif", "DejaVu Sans Mono"};

// Terminals and code show straight marks in every font: none may turn curly, and in the DejaVu
// families every one is told straight.
TEST(QuoteShapeRenderTest, StraightMarksNeverTurnCurly) {
    const QStringList families = installed(kFamilies);
    if (families.isEmpty()) GTEST_SKIP() << "none of the fonts is installed";
    for (const auto& family : families)
        for (const auto& r : kRenderings)
            for (const bool dark : {false, true})
                for (const QString mark : {"'", "\""}) {
                    const QuoteShape s = shapeIn(family, r, dark, mark);
                    const std::string name = nameOf(family, r, dark, mark);
                    EXPECT_FALSE(curly(s)) << name;
                    if (kDejaVu.contains(family)) {
                        EXPECT_EQ(s, QuoteShape::straight) << name;
                    }
                }
}

// Curly marks of the fonts that shape them are never told straight, and from 16 px on (or on a
// 2x screen) the clearest of them are told curly. Those of the Helvetica and Arial look-alikes
// are upright commas that small: their ink does not tell them from straight marks.
TEST(QuoteShapeRenderTest, CurlyMarksAreToldWhereTheirShapeShows) {
    const QStringList families = installed(kShapedCurly);
    if (families.isEmpty()) GTEST_SKIP() << "none of the fonts is installed";
    const QStringList clear = installed(
        {"DejaVu Sans", "DejaVu Serif", "DejaVu Sans Mono", "Noto Mono", "Liberation Mono"});
    for (const auto& family : families)
        for (const auto& r : kRenderings)
            for (const bool dark : {false, true})
                for (const QString mark : {"\u2019", "\u2018", "\u201D", "\u201C"}) {
                    const QuoteShape s = shapeIn(family, r, dark, mark);
                    const std::string name = nameOf(family, r, dark, mark);
                    EXPECT_NE(s, QuoteShape::straight) << name;
                    if (clear.contains(family) && (r.pixelSize >= 16 || r.scale == 2)) {
                        EXPECT_TRUE(curly(s)) << name;
                    }
                }
}

}  // namespace
}  // namespace quillet
