#pragma once
// The small marks of a line of text that a recognizer without accented letters reads past:
// the pieces of ink above the lowercase letters (accents, the dots of i and j, apostrophes)
// and the ink below the baseline (descenders, cedillas).
#include <optional>
#include <vector>

#include "capture/screen_text_image.h"

namespace quillet {

struct ColumnSpan {
    int left = 0;
    int right = 0;  // exclusive
    friend bool operator==(const ColumnSpan&, const ColumnSpan&) = default;
};

struct LineMarks {
    int xHeight = 0;  // rows from the top of the lowercase letters to the baseline
    // The columns of each piece of ink that lies wholly above the lowercase letters, left to
    // right.
    std::vector<ColumnSpan> above;
    // Runs of columns with ink clearly below the baseline, left to right.
    std::vector<ColumnSpan> below;
    friend bool operator==(const LineMarks&, const LineMarks&) = default;
};

// The marks of the one line of dark text on a light ground in rows [top, bottom) of `image`
// (pixels darker than `threshold` are ink), in the image's columns. The baseline is where most
// pieces of ink end, the x-height where most of them begin. Pieces that touch the first or the
// last of those rows were cut from the neighbouring lines and are left out. Nothing when the
// rows hold too few letters to tell where their x-height and baseline are.
std::optional<LineMarks> findLineMarks(const GreyImage& image, int threshold, int top, int bottom);

}  // namespace quillet
