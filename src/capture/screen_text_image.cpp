/*
 * Turns a screen picture into a light-ground grey image scaled for text recognition, and finds the
 * rows where its lines of text lie. prepareTextImage runs the whole chain: grey conversion,
 * cutting flat edges, inverting a dark ground, measuring the text height, scaling, padding, and
 * finding the lines again in the result. The other functions are steps of that chain or tools for
 * cutting out and measuring single lines. No state is kept between calls. Rectangles and bands
 * exclude their right and bottom ends, and ink means grey strictly below a threshold.
 */
#include "capture/screen_text_image.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace quillet {

// A null image or a buffer shorter than four bytes per pixel gives an image without pixels, which
// prepareTextImage tests for before going on.
GreyImage toGrey(const Image& image) {
    GreyImage g;
    if (image.isNull() ||
        image.rgba.size() < static_cast<std::size_t>(image.width) * image.height * 4)
        return g;
    g.width = image.width;
    g.height = image.height;
    g.pixels.resize(static_cast<std::size_t>(g.width) * g.height);
    for (std::size_t i = 0; i < g.pixels.size(); ++i) {
        const std::uint8_t* p = &image.rgba[i * 4];
        // Transparent parts count as white; then Rec. 601 luma in fixed point.
        const int a = p[3];
        // Blends each channel over white. Black at alpha 128 gives 255 * 127 / 255 = 127, and
        // alpha 0 gives 255 whatever colour is stored.
        const int r = (p[0] * a + 255 * (255 - a)) / 255;
        const int gr = (p[1] * a + 255 * (255 - a)) / 255;
        const int b = (p[2] * a + 255 * (255 - a)) / 255;
        // The weights add up to 1000 and the 500 rounds to nearest, so white stays exactly 255 and
        // the result fits a byte.
        g.pixels[i] = static_cast<std::uint8_t>((r * 299 + gr * 587 + b * 114 + 500) / 1000);
    }
    return g;
}

static std::array<long, 256> histogram(const GreyImage& image) {
    std::array<long, 256> h{};
    for (auto v : image.pixels) ++h[v];
    return h;
}

// Tries every grey level as a split and keeps the one that sets the two classes furthest apart.
// The result belongs to the dark class (v <= t), so callers that test ink with `<` must pass the
// result plus one. An empty or single-level image gives 127.
int otsuThreshold(const GreyImage& image) {
    const auto h = histogram(image);
    const double total = static_cast<double>(image.pixels.size());
    if (total == 0) return 127;
    double sum = 0;
    for (int i = 0; i < 256; ++i) sum += i * static_cast<double>(h[i]);
    double sumBelow = 0, weightBelow = 0, best = -1;
    int threshold = 127;
    for (int t = 0; t < 256; ++t) {
        weightBelow += h[t];
        if (weightBelow == 0) continue;
        const double weightAbove = total - weightBelow;
        // Nothing lies above this level or any later one; going on would divide by zero.
        if (weightAbove == 0) break;
        sumBelow += t * static_cast<double>(h[t]);
        const double meanBelow = sumBelow / weightBelow;
        const double meanAbove = (sum - sumBelow) / weightAbove;
        const double between =
            weightBelow * weightAbove * (meanBelow - meanAbove) * (meanBelow - meanAbove);
        // Strictly greater keeps the lowest of equal splits. With only greys 0 and 255, levels 0
        // to 254 all tie and 0 wins; `< 0` would then find no ink, while `< 1` finds the black
        // pixels.
        if (between > best) {
            best = between;
            threshold = t;
        }
    }
    return threshold;
}

// An exact half counts as light. A single-level image is judged against 127: grey 100 is dark,
// grey 200 is light.
bool hasDarkBackground(const GreyImage& image) {
    if (image.pixels.empty()) return false;
    // The background is the larger of Otsu's two classes.
    const int t = otsuThreshold(image);
    long dark = 0;
    for (auto v : image.pixels) dark += v <= t;
    return dark * 2 > static_cast<long>(image.pixels.size());
}

void invert(GreyImage& image) {
    for (auto& v : image.pixels) v = static_cast<std::uint8_t>(255 - v);
}

// Collects runs of consecutive rows with ink, each with its leftmost and rightmost extent, then
// joins thin runs to their neighbours. The bands come out top to bottom, and none is returned when
// no pixel is below the threshold.
std::vector<TextBand> textBands(const GreyImage& image, int threshold) {
    std::vector<TextBand> raw;
    bool inBand = false;
    TextBand band;
    for (int y = 0; y < image.height; ++y) {
        int left = image.width, right = -1;
        for (int x = 0; x < image.width; ++x) {
            if (image.at(x, y) < threshold) {
                left = std::min(left, x);
                right = x;
            }
        }
        const bool ink = right >= 0;
        if (ink && !inBand) {
            band = TextBand{y, y + 1, left, right + 1};
            inBand = true;
        } else if (ink) {
            band.bottom = y + 1;
            band.left = std::min(band.left, left);
            band.right = std::max(band.right, right + 1);
        } else if (inBand) {
            raw.push_back(band);
            inBand = false;
        }
    }
    // Ink that reaches the last row has no blank row after it to close its band.
    if (inBand) raw.push_back(band);
    if (raw.empty()) return raw;

    // Marks that sit apart from their line (accents over capitals, Arabic dots) form thin
    // bands; join each to the nearer neighbour when the gap is small against the line height.
    int tallest = 0;
    // Fixed before the joining, so bands that grow by it do not loosen the limits for later ones.
    for (const auto& b : raw) tallest = std::max(tallest, b.height());
    std::vector<TextBand> merged;
    for (const auto& b : raw) {
        const bool thin = b.height() * 2 < tallest;
        if (!merged.empty()) {
            auto& last = merged.back();
            const int gap = b.top - last.bottom;
            const bool lastThin = last.height() * 2 < tallest;
            // One of the two must be under half the tallest height, so two full lines stay apart
            // however close they are. With a tallest band of 30, a band 6 high joins across a gap
            // of 10 but not of 11.
            if ((thin || lastThin) && gap * 3 <= tallest) {
                last.bottom = b.bottom;
                last.left = std::min(last.left, b.left);
                last.right = std::max(last.right, b.right);
                continue;
            }
        }
        merged.push_back(b);
    }
    return merged;
}

// Takes the median height of the bands at least half as tall as the tallest, so specks and rules
// don't pull it down. Heights 8, 20, 22 and 24 drop the 8, have the median 22 and give 11. Zero
// means there was nothing to measure.
double estimatedXHeight(const std::vector<TextBand>& bands) {
    std::vector<int> heights;
    int tallest = 0;
    for (const auto& b : bands) tallest = std::max(tallest, b.height());
    for (const auto& b : bands)
        if (b.height() * 2 >= tallest) heights.push_back(b.height());
    if (heights.empty()) return 0;
    std::sort(heights.begin(), heights.end());
    // A line's ink runs from ascender to descender, about twice the x-height.
    return heights[heights.size() / 2] * 0.5;
}

// Bilinear resampling: each output pixel blends the four source pixels around its centre. Each
// side keeps at least one pixel, however small the factor.
GreyImage scaled(const GreyImage& src, double factor) {
    if (factor == 1 || src.pixels.empty()) return src;
    GreyImage out;
    out.width = std::max(1, static_cast<int>(std::lround(src.width * factor)));
    out.height = std::max(1, static_cast<int>(std::lround(src.height * factor)));
    out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
    // Taken from the rounded size rather than from `factor`, so the output spans the source
    // exactly.
    const double sx = static_cast<double>(src.width) / out.width;
    const double sy = static_cast<double>(src.height) / out.height;
    for (int y = 0; y < out.height; ++y) {
        // The halves align pixel centres. Doubling two rows gives the positions -0.25, 0.25, 0.75
        // and 1.25; the clamp turns the outer two into 0 and 1, which keeps the reads inside the
        // source.
        const double fy = std::clamp((y + 0.5) * sy - 0.5, 0.0, src.height - 1.0);
        const int y0 = static_cast<int>(fy);
        const int y1 = std::min(y0 + 1, src.height - 1);
        const double wy = fy - y0;
        for (int x = 0; x < out.width; ++x) {
            const double fx = std::clamp((x + 0.5) * sx - 0.5, 0.0, src.width - 1.0);
            const int x0 = static_cast<int>(fx);
            const int x1 = std::min(x0 + 1, src.width - 1);
            const double wx = fx - x0;
            const double top = src.at(x0, y0) * (1 - wx) + src.at(x1, y0) * wx;
            const double bottom = src.at(x0, y1) * (1 - wx) + src.at(x1, y1) * wx;
            out.pixels[static_cast<std::size_t>(y) * out.width + x] =
                static_cast<std::uint8_t>(std::lround(top * (1 - wy) + bottom * wy));
        }
    }
    return out;
}

// `padding` must not be negative: the copy offsets and the new size rely on it.
GreyImage padded(const GreyImage& src, int padding, std::uint8_t value) {
    GreyImage out;
    out.width = src.width + 2 * padding;
    out.height = src.height + 2 * padding;
    out.pixels.assign(static_cast<std::size_t>(out.width) * out.height, value);
    for (int y = 0; y < src.height; ++y)
        std::copy_n(&src.pixels[static_cast<std::size_t>(y) * src.width], src.width,
                    &out.pixels[static_cast<std::size_t>(y + padding) * out.width + padding]);
    return out;
}

// Keeps the full width of the source and pads only above and below; the band's left and right are
// not used. A band wholly outside the image yields just the padding rows.
GreyImage bandImage(const GreyImage& src, const TextBand& band, int padding, std::uint8_t value) {
    GreyImage out;
    const int top = std::clamp(band.top, 0, src.height);
    const int bottom = std::clamp(band.bottom, top, src.height);
    out.width = src.width;
    out.height = bottom - top + 2 * padding;
    out.pixels.assign(static_cast<std::size_t>(out.width) * out.height, value);
    for (int y = top; y < bottom; ++y)
        std::copy_n(&src.pixels[static_cast<std::size_t>(y) * src.width], src.width,
                    &out.pixels[static_cast<std::size_t>(y - top + padding) * out.width]);
    return out;
}

namespace {

// Grey levels within a row or column of a flat strip differ by at most this much (noise and
// dithering of a flat colour).
constexpr int kFlatSpread = 12;

// Shorter strips say nothing (a column of a one-row picture is always flat).
constexpr int kShortestStrip = 2;

// Walks `count` pixels from (x0, y0) in steps of (dx, dy), so one loop serves rows and columns.
// The caller keeps the strip inside the image.
bool flat(const GreyImage& image, int x0, int y0, int dx, int dy, int count) {
    if (count < kShortestStrip) return false;
    int lo = 255, hi = 0;
    for (int k = 0; k < count; ++k) {
        const int v = image.at(x0 + k * dx, y0 + k * dy);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        if (hi - lo > kFlatSpread) return false;
    }
    return true;
}

}  // namespace

// Shrinks the rectangle one row or column at a time from all four sides until no side can be cut.
// The two flags tell whether a strip of the ground was removed at the top and at the bottom.
UniformEdges uniformEdges(const GreyImage& image) {
    const PixelRect whole{0, 0, image.width, image.height};
    PixelRect r = whole;
    if (image.pixels.empty()) return {r};
    // The ground is the most common grey level's neighbourhood: the median.
    std::vector<std::uint8_t> sorted = image.pixels;
    // Works on a copy because nth_element reorders what it is given.
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    const int ground = sorted[sorted.size() / 2];
    // From each side, strips of another flat colour (frames, borders) go first, then strips of
    // the ground; once a side reached the ground, a flat strip of another colour is text (the
    // stroke of an "l" between the ascender and base lines) and the cutting stops there.
    enum Side { top, bottom, left, right };
    bool reachedGround[4] = {false, false, false, false};
    bool done[4] = {false, false, false, false};
    // Cuts at most one strip from a side and tells whether it did. The strip spans only what is
    // left of the rectangle, so a row crossed by a side frame becomes flat once that frame is
    // gone.
    auto tryCut = [&](Side side) {
        if (done[side]) return false;
        const int w = r.right - r.left, h = r.bottom - r.top;
        if (w <= 0 || h <= 0) return false;
        int x0 = r.left, y0 = r.top, dx = 1, dy = 0, count = w;
        if (side == bottom) y0 = r.bottom - 1;
        if (side == left || side == right) dx = 0, dy = 1, count = h;
        if (side == right) x0 = r.right - 1;
        if (!flat(image, x0, y0, dx, dy, count)) return false;  // may be flat after others
        // One pixel can stand for the strip, since flat() has just bounded its spread.
        const bool isGround = std::abs(image.at(x0, y0) - ground) <= kFlatSpread;
        if (reachedGround[side] && !isGround) {
            done[side] = true;
            return false;
        }
        reachedGround[side] = reachedGround[side] || isGround;
        if (side == top) ++r.top;
        if (side == bottom) --r.bottom;
        if (side == left) ++r.left;
        if (side == right) --r.right;
        return true;
    };
    bool cut = true;
    while (cut) {
        cut = false;
        // tryCut comes first in the `||`; the other way round, one successful cut would skip the
        // remaining sides in that pass.
        for (Side side : {top, bottom, left, right}) cut = tryCut(side) || cut;
    }
    // A picture that is flat throughout gets cut away to nothing, so the whole of it is returned
    // instead of an empty rectangle.
    if (r.right - r.left <= 0 || r.bottom - r.top <= 0) return {whole};
    return {r, reachedGround[top], reachedGround[bottom]};
}

// Does no clamping: `rect` must lie inside the image and not be empty. lineImage checks this
// first, and uniformEdges returns such a rectangle for any image with pixels.
GreyImage cropped(const GreyImage& image, const PixelRect& rect) {
    GreyImage out;
    out.width = rect.right - rect.left;
    out.height = rect.bottom - rect.top;
    out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
    for (int y = 0; y < out.height; ++y)
        std::copy_n(&image.pixels[static_cast<std::size_t>(y + rect.top) * image.width + rect.left],
                    out.width, &out.pixels[static_cast<std::size_t>(y) * out.width]);
    return out;
}

// Counts the pixels below `threshold` in each row; the result has one entry per image row.
std::vector<int> rowInk(const GreyImage& image, int threshold) {
    std::vector<int> ink(static_cast<std::size_t>(image.height), 0);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) ink[y] += image.at(x, y) < threshold;
    return ink;
}

// Extends the rectangle sideways to take in ink just outside it, looking only at its own rows. The
// returned top and bottom stay as given, even where they reach past the image.
PixelRect widenedOverInk(const GreyImage& image, PixelRect rect, int threshold, int gap) {
    const int top = std::clamp(rect.top, 0, image.height);
    const int bottom = std::clamp(rect.bottom, top, image.height);
    rect.left = std::clamp(rect.left, 0, image.width);
    rect.right = std::clamp(rect.right, rect.left, image.width);
    auto inked = [&](int x) {
        for (int y = top; y < bottom; ++y)
            if (image.at(x, y) < threshold) return true;
        return false;
    };
    // The limit moves along with `rect.right`, so `gap` counts blank columns since the last ink.
    // From right 10 with gap 3, columns 10 to 12 are searched; ink in 12 moves right to 13 and the
    // search on to 15.
    for (int x = rect.right; x < image.width && x < rect.right + gap; ++x)
        if (inked(x)) rect.right = x + 1;
    for (int x = rect.left - 1; x >= 0 && x >= rect.left - gap; --x)
        if (inked(x)) rect.left = x;
    return rect;
}

// `margin` takes in real pixels to the left and right, while `padding` adds made-up ones of
// `value` on all sides. A rectangle with nothing inside the image gives an empty result.
GreyImage lineImage(const GreyImage& image, const PixelRect& rect, int margin, int padding,
                    std::uint8_t value) {
    const PixelRect r{
        std::clamp(rect.left - margin, 0, image.width), std::clamp(rect.top, 0, image.height),
        std::clamp(rect.right + margin, 0, image.width), std::clamp(rect.bottom, 0, image.height)};
    if (r.right <= r.left || r.bottom <= r.top) return {};
    return padded(cropped(image, r), padding, value);
}

// The order matters: edges go before the darkness test, and inversion comes before the thresholds
// because textBands looks for dark ink. An image without pixels returns the result untouched.
PreparedTextImage prepareTextImage(const Image& image, const TextImageOptions& options) {
    PreparedTextImage prepared;
    GreyImage grey = toGrey(image);
    if (grey.pixels.empty()) return prepared;
    // A frame of another colour around the text would decide the background's darkness.
    const UniformEdges edges = uniformEdges(grey);
    if (edges.content != PixelRect{0, 0, grey.width, grey.height})
        grey = cropped(grey, edges.content);
    prepared.groundAbove = edges.groundAbove;
    prepared.groundBelow = edges.groundBelow;
    if (hasDarkBackground(grey)) {
        invert(grey);
        prepared.inverted = true;
    }
    const int threshold = otsuThreshold(grey);
    const double xHeight = estimatedXHeight(textBands(grey, threshold + 1));
    double factor = 2;  // no measurable text: the usual factor for screen text
    // With a target of 20 and a measured x-height of 10 the factor is 2. The clamp below needs
    // minScale to be no greater than maxScale.
    if (xHeight > 0) factor = options.targetXHeight / xHeight;
    factor = std::clamp(factor, options.minScale, options.maxScale);
    prepared.scale = factor;
    GreyImage big = scaled(grey, factor);
    // Pad in the background colour: the median grey level of the (light) crop.
    std::vector<std::uint8_t> sorted = big.pixels;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    const std::uint8_t background = sorted[sorted.size() / 2];
    // A darker padding could fall below the threshold and show up as bands of ink.
    prepared.image = padded(big, options.padding, background);
    prepared.background = background;
    // Measured afresh, since scaling blends the greys and moves the rows. The lines are therefore
    // in coordinates of the scaled, padded image, not of the input.
    prepared.lines = textBands(prepared.image, otsuThreshold(prepared.image) + 1);
    return prepared;
}

}  // namespace quillet
