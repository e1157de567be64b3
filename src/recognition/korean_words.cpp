/*
 * Sorts the words of a line into clean Hangul, sure Latin and nonsense, and works out what the
 * nonsense was from new readings of its columns. That takes two steps: the caller fetches the
 * probes that pieceProbe and particleSplits build, then wordsReadAlone and particleWord judge the
 * readings those probes brought. The judging rests on the same word checks, cleanKorean above all,
 * that are applied to whole lines. No state is kept between calls.
 */
#include "recognition/korean_words.h"

#include <algorithm>

#include "recognition/script_of_reading.h"
#include "recognition/text_script.h"

namespace quillet::choice {

namespace {

// Whether a reading of a piece is Latin words only, each read surely, of letters and the signs
// that join them: read alone, a number next to its unit reads as letters surely as well ("85%"
// as "B5%"), and a particle against a Latin word as a sign ("Firefox로" as "Firefox=").
bool sureLatin(const LineReading& r) {
    static const std::u32string joiners = U"-.'’/ ";
    const std::u32string cps = codePoints(r.text());
    return !r.words.empty() && r.worstWord() >= kLatinWordSure &&
           readsAsScript(Script::latin, r.text()) &&
           std::all_of(cps.begin(), cps.end(), [](char32_t c) {
               return writingOf(c) == Writing::latin || joiners.find(c) != std::u32string::npos;
           });
}

}  // namespace

bool sureLatinAt(const WordReading& w, const LineReading& english) {
    return std::any_of(english.words.begin(), english.words.end(), [&](const WordReading& e) {
        // Negative where the two words lie apart. More than half of w must be covered: for w at
        // 100..140 and e at 118..200, 22 common columns pass (44 > 40), while exactly 20 would
        // not.
        const int common = std::min(w.right, e.right) - std::max(w.left, e.left);
        return common * 2 > w.right - w.left && e.confidence >= kLatinWordSure &&
               readsAsScript(Script::latin, e.text);
    });
}

bool maybeMisreadKorean(const WordReading& w, const LineReading& english) {
    int letters = 0;
    for (char32_t c : codePoints(w.text)) {
        // One syllable settles it, whatever letters stand around it.
        if (writingOf(c) == Writing::hangul) return false;
        letters += writingOf(c) == Writing::latin;
    }
    return letters == 0 || !sureLatinAt(w, english);
}

LineProbe pieceProbe(std::size_t line, const ModelSet& models, const WordReading& w) {
    return {line, models, w.left, w.right};
}

bool cleanKorean(const WordReading& w) {
    static const std::u32string stops = U".,…?!:";
    const std::u32string cps = codePoints(w.text);
    return ownWord(w, Script::korean) && std::all_of(cps.begin(), cps.end(), [](char32_t c) {
               return writingOf(c) == Writing::hangul || stops.find(c) != std::u32string::npos;
           });
}

// The empty check is needed because all_of holds for a reading without words.
bool sureKorean(const LineReading& r) {
    return !r.words.empty() && r.confidence() >= kSureWord &&
           std::all_of(r.words.begin(), r.words.end(), cleanKorean);
}

bool hasSureKoreanWord(const LineReading& r) {
    return std::any_of(r.words.begin(), r.words.end(), [](const WordReading& w) {
        return charactersOf(w.text, Writing::hangul) >= 2 && w.confidence >= kLatinWordSure &&
               cleanKorean(w);
    });
}

// Syllables are summed over the words, so two words of one syllable each pass. The sum also rules
// out an empty reading, which all_of alone would let through.
bool cleanKoreanLine(const LineReading& r) {
    int syllables = 0;
    for (const auto& w : r.words) syllables += charactersOf(w.text, Writing::hangul);
    return syllables >= 2 && std::all_of(r.words.begin(), r.words.end(), cleanKorean);
}

int syllableWidth(const LineReading& r) {
    int columns = 0, syllables = 0;
    for (const auto& w : r.words) {
        if (!cleanKorean(w)) continue;
        // A stop at the word's end adds its columns but no syllable, so the width comes out
        // slightly large; gaps between words are left out. Words of 50 columns with 2 syllables
        // and 70 with 3 give 120 / 5 = 24.
        columns += w.right - w.left;
        syllables += charactersOf(w.text, Writing::hangul);
    }
    return syllables > 0 ? columns / syllables : 0;
}

std::vector<ParticleSplit> particleSplits(std::size_t line, const ModelSet& english,
                                          const ModelSet& korean, const WordReading& w,
                                          int syllable) {
    std::vector<ParticleSplit> splits;
    // Without a known width the cut would fall on the word's right edge and leave the particle no
    // columns.
    if (syllable <= 0) return splits;
    for (int k : {1, 2}) {
        const int cut = w.right - k * syllable;
        // The Latin piece keeps at least one syllable's width. With syllables of 30 columns, a
        // word at 100..190 is cut at 160 and at 130; one at 110..190 only at 160, as the second
        // cut would leave 20 columns.
        if (cut - w.left < syllable) break;
        splits.push_back({{line, english, w.left, cut}, {line, korean, cut, w.right}});
    }
    return splits;
}

std::optional<WordReading> particleWord(const Readings& readings, std::size_t line,
                                        const ModelSet& english, const ModelSet& korean,
                                        const WordReading& w, int syllable) {
    std::optional<WordReading> best;
    // Builds the splits anew to look their readings up, so line, models, word and syllable width
    // must be those the probes were fetched with.
    for (const auto& p : particleSplits(line, english, korean, w, syllable)) {
        const LineReading* l = readings.get(p.latin);
        const LineReading* k = readings.get(p.particle);
        if (!l || !k || l->words.size() != 1 || k->words.size() != 1 || !sureLatin(*l) ||
            !sureKorean(*k))
            continue;
        // A joined word is only as sure as its weaker piece: 92 and 81 give 81. On a tie the
        // earlier split, with the shorter particle, stays.
        const float confidence = std::min(l->confidence(), k->confidence());
        if (!best || confidence > best->confidence)
            best = WordReading{l->text() + k->text(), confidence, w.left, w.right};
    }
    return best;
}

// Returns one of the two pointers it was given, not a copy. A null reading counts as not sure, and
// equal confidences go to Korean.
const LineReading* wordsReadAlone(const LineReading* korean, const LineReading* english) {
    const bool hangul = korean && sureKorean(*korean);
    const bool latin = english && sureLatin(*english);
    if (hangul && (!latin || korean->confidence() >= english->confidence())) return korean;
    return latin ? english : nullptr;
}

}  // namespace quillet::choice
