#pragma once
// Preparation of a screen crop for an LSTM text recognizer.
//
// Screen text is small (a 6-9 px x-height at 1x), may be light on dark, and a dragged crop
// often cuts close to the glyphs. The recognizer reads best dark text on a light ground with
// an x-height near 20 px and some margin, so the crop is turned grey, inverted when its
// background is dark, scaled towards that size and padded with its background colour.
#include <cstdint>
#include <vector>

#include "platform/image.h"

namespace quillet {

struct GreyImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // row-major, no padding

    std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// A horizontal band of rows that hold ink, with the ink's horizontal extent.
struct TextBand {
    int top = 0;
    int bottom = 0;  // exclusive
    int left = 0;
    int right = 0;  // exclusive
    int height() const { return bottom - top; }
    int width() const { return right - left; }
};

struct PreparedTextImage {
    GreyImage image;                // dark text on a light background, scaled and padded
    std::uint8_t background = 255;  // grey level of that background
    std::vector<TextBand> lines;    // text bands of `image`, top to bottom
    bool inverted = false;          // the crop had a dark background
    double scale = 1;               // factor applied to the crop
    // The selection's top (bottom) edge ran through the ground above (below) the text, not
    // through a line (see UniformEdges).
    bool groundAbove = false;
    bool groundBelow = false;
};

struct TextImageOptions {
    double targetXHeight = 20;  // pixels
    double minScale = 1;
    double maxScale = 4;
    int padding = 16;  // pixels around the scaled crop
};

struct PixelRect {
    int left = 0;
    int top = 0;
    int right = 0;   // exclusive
    int bottom = 0;  // exclusive
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};
// The part of the picture left when uniform strips along its edges are cut away: rows and
// columns of one flat colour (a desktop frame, a window border, an empty margin) that a loose
// selection took in. The whole picture when it is uniform throughout.
struct UniformEdges {
    PixelRect content;
    // Whether rows of the text's ground lay between the picture's top (bottom) edge and the
    // content: the selection's edge ran through that ground, so it cut no line there.
    bool groundAbove = false;
    bool groundBelow = false;
    friend bool operator==(const UniformEdges&, const UniformEdges&) = default;
};
UniformEdges uniformEdges(const GreyImage& image);
GreyImage cropped(const GreyImage& image, const PixelRect& rect);
// Pixels darker than `threshold` in each row.
std::vector<int> rowInk(const GreyImage& image, int threshold);
// `rect` widened to the left and right over the ink (pixels darker than `threshold`) in its rows
// that continues its text: columns with ink at most `gap` columns from the ink taken in so far.
// A layout box may leave out small marks at a line's ends (the dots of an ellipsis).
PixelRect widenedOverInk(const GreyImage& image, PixelRect rect, int threshold, int gap);
// The rectangle of the image, `margin` columns wider on each side where the image allows, with
// `padding` pixels of `value` all around.
GreyImage lineImage(const GreyImage& image, const PixelRect& rect, int margin, int padding,
                    std::uint8_t value);

GreyImage toGrey(const Image& image);
// Otsu's threshold of the grey levels: pixels at or below it are one class.
int otsuThreshold(const GreyImage& image);
// True when most of the picture is darker than its ink.
bool hasDarkBackground(const GreyImage& image);
void invert(GreyImage& image);
// Bands of rows with ink (pixels darker than `threshold`), small bands of marks above or below
// a line (accents, dots) merged into their line.
std::vector<TextBand> textBands(const GreyImage& image, int threshold);
// Median x-height estimate of the bands, in pixels; 0 without bands.
double estimatedXHeight(const std::vector<TextBand>& bands);
GreyImage scaled(const GreyImage& image, double factor);
GreyImage padded(const GreyImage& image, int padding, std::uint8_t value);
// Rows [top, bottom) of the image with `padding` rows of `value` above and below.
GreyImage bandImage(const GreyImage& image, const TextBand& band, int padding, std::uint8_t value);

// Grey, uniform edge strips cut away, inverted when dark, scaled and padded.
PreparedTextImage prepareTextImage(const Image& image, const TextImageOptions& options = {});

}  // namespace quillet
