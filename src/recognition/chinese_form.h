#pragma once
// The form of Chinese (Simplified or Traditional): how much surer one model reads a line's
// Chinese characters and words than the other, and the words and ellipses the chosen form's reading
// takes from the other form's.
#include <optional>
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

// How much surer the Simplified model reads the line's Chinese characters than the Traditional
// one (negative: less sure), from the confidences of the characters the two read differently;
// nothing where a reading of Chinese characters lacks its characters' confidences.
//
// The Chinese characters of the two readings are matched up to their form, in reading order.
// A character each read in its own form (Simplified "设", Traditional "設") weighs most: both
// models read such characters nearly surely, and which of them is the surer is what tells the
// form. A character between two matched ones that the two read as different characters
// (the Simplified model reads a Traditional "夾" as "来") counts once: the model reading the
// other form misreads characters it does not know less surely, but small and blurred characters
// lower both. Characters only one reading has (an ellipsis read as a character, a word the
// other read as Latin) say nothing, and so does a lead of a point or two over the line.
std::optional<float> characterFormLead(const LineReading& simplified,
                                       const LineReading& traditional);

// The lines' leads of the Simplified form over the Traditional one (negative: the other way),
// and the form they favour: the one more lines favour, else the one their sum favours.
class FormVotes {
  public:
    enum Form { none, simplified, traditional };
    void add(float lead) {
        simplifiedLines_ += lead > 0;
        traditionalLines_ += lead < 0;
        lead_ += lead;
    }
    Form favoured() const {
        if (simplifiedLines_ != traditionalLines_)
            return simplifiedLines_ > traditionalLines_ ? simplified : traditional;
        if (lead_ != 0) return lead_ > 0 ? simplified : traditional;
        return none;
    }

  private:
    int simplifiedLines_ = 0;
    int traditionalLines_ = 0;
    float lead_ = 0;
};

}  // namespace quillet::choice
