#pragma once
// Straight or curly quote marks, told from their ink.
//
// The recognition models read the typographic apostrophe ’ and the quotes ‘ “ ” as the
// straight ' and " (or the other way round): to them the marks look alike. Their pixels differ
// in most fonts. A straight mark is an upright tick, the same from left to right on every row;
// a curly one is a comma shape whose top lies to the right of its bottom, with its weight at the
// top for ’ and ” (a blob with a tail going down) and at the bottom for ‘ and “.
#include <string>
#include <string_view>

#include "capture/screen_text_image.h"

namespace quillet {

enum class QuoteShape {
    unknown,   // the ink does not tell
    straight,  // ' "
    curly,     // curly, but neither side stands out
    opening,   // ‘ “
    closing,   // ’ ”
};

// The shape of the quote mark drawn at `symbol` (a recognizer's box for it, which may be loose)
// in the image of one line of text, dark on a light ground. The mark is the ink of its own that
// sits in the upper part of the line within the box's columns: one tick for a single quote,
// two for a double one (`ticks`), which may have run together into one. Unknown when that ink
// is not found or its ticks disagree.
QuoteShape quoteShape(const GreyImage& line, const PixelRect& symbol, int ticks);

// How many ticks the quote mark `text` has (1 for ' ‘ ’, 2 for " “ ”); 0 for anything else.
int quoteTicks(std::string_view text);
// True when `text` holds any of those quote marks.
bool hasQuoteMark(std::string_view text);

// The quote mark `read` as drawn in `shape`, with as many ticks: straight for a straight shape;
// for a curly one, a curly mark read stays as read (the model sees the words around it and
// tells an opening mark from a closing one better than its ink), a straight one turns to the
// side the shape shows or, when it shows none, opening for a mark that begins a word
// (`opensWord`: more of the word follows) and closing otherwise (an apostrophe). `read` itself
// when the shape is unknown or `read` is no quote mark.
std::string quoteDrawnAs(std::string_view read, QuoteShape shape, bool opensWord);

}  // namespace quillet
