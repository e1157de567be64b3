#include "recognition/unread_marks.h"

#include <string_view>

#include <unicode/uchar.h>

#include "recognition/text_script.h"

namespace quillet {

namespace {

// Combining classes of marks above and below a letter.
constexpr int kAbove = 230;
constexpr int kBelow = 220;
constexpr int kAttachedBelow = 202;
// The dot of an i or a j is at most this share of the x-height wide.
constexpr double kDotWidth = 0.4;

struct Expected {
    int fewest = 0;  // pieces above the x-height the characters must have
    int most = 0;    // and may have
    bool reachesBelow = false;
    bool marked = false;  // a letter with a mark
    bool quoted = false;  // a quote, apostrophe or other sign that may stand above
};

// Characters that may lie above the lowercase letters or reach below the baseline.
constexpr std::u32string_view kMaybeAboveOnce = U"'’‘`´^°*~®¹²³";
constexpr std::u32string_view kMaybeAboveTwice = U"\"“”™";
constexpr std::u32string_view kBelowBaseline = U"gjpqyQJ,;()[]{}|/\\@$_µ„‚";

// The pieces of ink a mark above makes: two for a diaeresis and a double acute, whose two may
// also run together into one.
int mostPiecesOf(char32_t mark) { return mark == 0x0308 || mark == 0x030B ? 2 : 1; }

Expected expectedOf(const std::string& word) {
    Expected e;
    char32_t previous = 0;
    for (char32_t c : codePoints(word)) {
        const std::u32string decomposed =
            codePoints(quillet::decomposed(toUtf8(std::u32string(1, c))));
        const char32_t base = decomposed.front();
        int above = 0, most = 0;
        for (std::size_t k = 1; k < decomposed.size(); ++k) {
            const int cc = u_getCombiningClass(static_cast<UChar32>(decomposed[k]));
            if (cc == kAbove) {
                ++above;
                most += mostPiecesOf(decomposed[k]);
            }
            if (cc == kBelow || cc == kAttachedBelow) e.reachesBelow = true;
            e.marked = true;
        }
        // A mark on i or j takes the place of its dot; after an f, a ligature may join the dot
        // to the f.
        const bool dotted = above == 0 && (base == U'i' || base == U'j');
        if (dotted) above = most = 1;
        e.fewest += dotted && previous == U'f' ? 0 : above;
        e.most += most;
        const bool onceAbove = kMaybeAboveOnce.find(base) != std::u32string_view::npos;
        const bool twiceAbove = kMaybeAboveTwice.find(base) != std::u32string_view::npos;
        e.most += onceAbove ? 1 : twiceAbove ? 2 : 0;
        e.quoted = e.quoted || onceAbove || twiceAbove;
        previous = base;
        if (kBelowBaseline.find(base) != std::u32string_view::npos) e.reachesBelow = true;
        // Letters of other scripts and symbols: nothing is known of their ink.
        if (writingOf(base) != Writing::latin && writingOf(base) != Writing::none) {
            e.most = 1 << 20;
            e.reachesBelow = true;
        }
    }
    return e;
}

// How a word's characters and the ink at its place disagree: marks they have that the ink does
// not show (which small text may hide: an accent touching its letter), and ink they do not
// account for.
struct Disagreement {
    bool missing = false;
    bool unexplained = false;
};

Disagreement compared(const WordReading& w, const LineMarks& marks) {
    const Expected e = expectedOf(w.text);
    Disagreement d;
    int above = 0;
    for (const auto& s : marks.above) {
        const int centre = (s.left + s.right) / 2;
        if (centre < w.left || centre >= w.right) continue;
        ++above;
        // Above a word of plain letters only the dots of i and j stand, and they are
        // narrow: a wide piece is a diaeresis whose dots ran together, or another mark.
        if (!e.marked && !e.quoted && s.right - s.left > marks.xHeight * kDotWidth)
            d.unexplained = true;
    }
    d.missing = above < e.fewest;
    d.unexplained = d.unexplained || above > e.most;
    if (e.reachesBelow) return d;
    // The word's own middle: its box may take in a neighbour's edge.
    const int inset = (w.right - w.left) / 10;
    for (const auto& s : marks.below)
        if (s.right > w.left + inset && s.left < w.right - inset) d.unexplained = true;
    return d;
}

}  // namespace

bool hasUnreadMarks(const WordReading& w, const LineMarks& marks, bool guessedMarks) {
    if (guessedMarks && expectedOf(w.text).marked) return true;
    const Disagreement d = compared(w, marks);
    return d.missing || d.unexplained;
}

bool hasUnreadMarks(const LineReading& reading, const LineMarks& marks, bool guessedMarks) {
    for (const auto& w : reading.words)
        if (hasUnreadMarks(w, marks, guessedMarks)) return true;
    return false;
}

bool leavesInkUnexplained(const WordReading& word, const LineMarks& marks) {
    return compared(word, marks).unexplained;
}

bool leavesInkUnexplained(const LineReading& reading, const LineMarks& marks) {
    for (const auto& w : reading.words)
        if (leavesInkUnexplained(w, marks)) return true;
    return false;
}

}  // namespace quillet
