#include "recognition/edge_cleanup.h"

#include <algorithm>

#include "recognition/korean_words.h"
#include "recognition/script_of_reading.h"
#include "recognition/text_script.h"

namespace quillet::choice {

namespace {

// A line whose best word reads worse than this, with at most this many letters, is a speck.
constexpr float kSpeck = 45;
constexpr std::size_t kSpeckLetters = 2;
// Hangul syllables are a word, not a speck, at this part of the crop's East Asian characters'
// width or more, up to the second.
constexpr double kSyllableNarrowest = 0.75;
constexpr double kSyllableWidest = 1.33;

// Columns from the crop's edge within which a lone bar is a window border.
constexpr int kBorderColumns = 6;

// Columns between a border and the text beside it, at least (about a space's width).
constexpr int kBorderGap = 8;

bool isBorderGlyph(const std::string& text) {
    static const std::string bars = "|[](){}!Il1";
    return text.size() == 1 && bars.find(text[0]) != std::string::npos;
}

}  // namespace

void dropBorders(LineReading& r, int cropWidth) {
    static const std::string curved = "(){}";
    if (r.words.size() == 1 && r.words[0].text.size() == 1 &&
        curved.find(r.words[0].text[0]) != std::string::npos)
        return;
    auto apart = [&](const WordReading& bar) {
        for (const auto& w : r.words) {
            if (&w == &bar) continue;
            const int gap = std::max(w.left - bar.right, bar.left - w.right);
            if (gap < kBorderGap) return false;
        }
        return true;
    };
    std::vector<WordReading> kept;
    for (const auto& w : r.words) {
        const bool atEdge = w.left <= kBorderColumns || w.right >= cropWidth - kBorderColumns;
        if (!(isBorderGlyph(w.text) && atEdge && apart(w))) kept.push_back(w);
    }
    r.words = std::move(kept);
}

bool readsAsCutStrokes(const LineReading& r) {
    static const std::u32string strokes =
        U"-_=~\u2010\u2011\u2012\u2013\u2014\u2015\u4E00\u30FC\uFF0D";
    std::size_t all = 0, stroke = 0;
    bool beyondAscii = false;
    for (const auto& w : r.words)
        for (char32_t c : codePoints(w.text)) {
            ++all;
            if (strokes.find(c) == std::u32string::npos) continue;
            ++stroke;
            beyondAscii = beyondAscii || c > 0x7F;
        }
    return all > 0 && beyondAscii && stroke * 4 >= all * 3;
}

bool isSpeck(const LineReading& r, double eastAsianWidth) {
    float bestWord = 0;
    std::size_t letters = 0;
    for (const auto& w : r.words) {
        bestWord = std::max(bestWord, w.confidence);
        for (char32_t c : codePoints(w.text)) letters += writingOf(c) != Writing::none;
    }
    if (bestWord >= kSpeck || letters > kSpeckLetters) return false;
    const double syllable = syllableWidth(r);
    return !(cleanKoreanLine(r) && syllable >= eastAsianWidth * kSyllableNarrowest &&
             syllable <= eastAsianWidth * kSyllableWidest);
}

}  // namespace quillet::choice
