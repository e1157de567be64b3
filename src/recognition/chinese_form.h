#pragma once
// The form of Chinese (Simplified or Traditional): how much surer one model reads a line's
// Chinese words than the other, and the words and ellipses the chosen form's reading takes from
// the other form's.
#include <string>

#include "recognition/line_reader.h"

namespace quillet::choice {

// Takes Chinese words of the other form's reading, in the form's characters, where the form's
// reading has a word without Chinese characters at their place that it reads clearly less
// surely.
void takeFormWords(LineReading& reading, const LineReading& other, bool traditional);

// The Traditional Chinese model reads an ellipsis after Chinese characters as dashes, dots or
// colons ("另存新檔---"), as a character or not at all, where the Simplified one reads the
// ellipsis: a word that ends so after a Chinese character ends in an ellipsis where the other
// reading has a word at its place that ends in one, and so does a word that has the other's
// characters before its ellipsis up to their form and then another or none.
void takeEllipses(LineReading& reading, const LineReading& other);

// How much surer the Simplified model reads a line's Chinese words than the Traditional one
// (negative: less sure), over the words the two read as different characters, weighted by
// their length, where they differ by more than noise. Words both read alike (Latin ones, characters
// of both forms) say nothing of the form, a word one model read as Latin is that model's
// failure, not the form's, and so is an ellipsis the Traditional model misread.
float formLead(const LineReading& simplified, const LineReading& traditional);

}  // namespace quillet::choice
