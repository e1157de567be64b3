#pragma once
// Clean-up at the crop's edges: window borders, specks, and lines the selection cut.
#include "recognition/line_reader.h"

namespace quillet::choice {

// Drops lone bars at the crop's left or right edge that stand apart from the line's other
// words: a window border the selection took in (a letter "l" that ends a word stands close).
// A brace or parenthesis that is the line's only word stays: a border reads as a straight
// stroke, and code puts those alone on a line ("{" opening a block at the selection's edge).
void dropBorders(LineReading& r, int cropWidth);

// The stumps of letters a selection's edge cut off read as rows of horizontal strokes ("-" and
// the Chinese "一") with a few strokes between. A row of plain ASCII dashes or equals signs
// alone is a separator the text itself draws, and stays.
bool readsAsCutStrokes(const LineReading& r);

// A line whose best word reads worse than kSpeck, with at most kSpeckLetters letters, is a
// speck; but two clean Hangul syllables about as wide as the crop's East Asian characters (it
// takes `eastAsianWidth` columns for one; 0 where not known) are a word however unsurely read.
bool isSpeck(const LineReading& r, double eastAsianWidth = 0);

}  // namespace quillet::choice
