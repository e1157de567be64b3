#pragma once
// Which text lines of a crop get read, from the line boxes a layout analysis found.
//
// A dragged selection is loose: it may cut through a line at its top or bottom edge, and a
// layout analysis may report the marks of a line (Arabic dots, accents) as a line of their
// own, parts of one row as separate boxes, or two lines whose marks touch as one. These rules
// turn its boxes into the lines worth reading, top to bottom.
#include <vector>

namespace quillet {

struct LineBox {
    int left = 0;
    int top = 0;
    int right = 0;   // exclusive
    int bottom = 0;  // exclusive
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    friend bool operator==(const LineBox&, const LineBox&) = default;
};

// The rows of the crop the lines are in, and which of its edges may have cut a line: not one
// the selection drew through the ground around the text.
struct CropRows {
    int height = 0;
    bool topMayCut = true;
    bool bottomMayCut = true;
};

// `boxes` in any order, in the coordinates of an image of `rows` whose rows hold
// `rowInk[y]` ink pixels (the profile may be empty: then tall boxes are not split).
//  - boxes that share most of their height are one row of text and become one line;
//  - a thin box of marks close above or below a line joins that line;
//  - a line much lower than the others that touches a top or bottom edge that may cut was cut
//    by the selection and is left out;
//  - a box as tall as several lines holds several: it is split between the bands of ink (runs
//    of rows with ink) of a line's height inside it, else at the emptiest rows;
//  - a band of ink of a line's height that no box covers is a line the analysis missed.
// The usual line height is the lower of the boxes' and the bands' (a box of several lines can
// make the boxes' look too tall).
std::vector<LineBox> textLines(std::vector<LineBox> boxes, const CropRows& rows,
                               const std::vector<int>& rowInk);

// For each line: whether it touches a top or bottom edge of `rows` that may cut while lower
// than the usual line, so that the edge may have cut it (whether it did, only a reading can
// tell).
std::vector<bool> possiblyCut(const std::vector<LineBox>& lines, const CropRows& rows);

}  // namespace quillet
