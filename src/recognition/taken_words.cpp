#include "recognition/taken_words.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include <unicode/ubidi.h>
#include <unicode/uchar.h>

#include "recognition/script_of_reading.h"
#include "recognition/text_script.h"

namespace quillet::choice {

namespace {

// A reading of the script's own model alone must be this much more confident to replace one
// with English beside it.
constexpr float kOwnModelLead = 5;

// The lead English needs over look-alike letters that spell another word than it reads.
constexpr float kLookAlikeLead = 2;

// How much less sure than the Cyrillic model English may read a word the Cyrillic model read
// without letters, and still be taken: the Cyrillic model reads the digits of some fonts worse
// (DejaVu Sans Mono's dotted zero as "9", "ls" as "1$").
constexpr float kCyrillicDigitSlack = 5;

// An Arabic word of the Arabic model alone this sure replaces a foreign word at its place that
// is at most kOwnWordSlack surer: English beside the Arabic model reads some Arabic words as
// confident Latin nonsense, while the Arabic model alone reads Latin words as unsure nonsense.
constexpr float kOwnWordSure = 70;
constexpr float kOwnWordSlack = 20;

// Where a word's last full stop is; npos without one.
std::size_t lastStop(const std::u32string& word) { return word.rfind(U'.'); }

}  // namespace

void joinLatinEndings(LineReading& reading, const LineReading* own, const LineReading& english) {
    for (const auto& e : english.words) {
        const std::u32string et = codePoints(e.text);
        const std::size_t eStop = lastStop(et);
        if (eStop == std::u32string::npos || !lettersAllOf(et.substr(eStop + 1), Writing::latin, 2))
            continue;
        auto within = [&](const WordReading& w) {
            const int middle = (w.left + w.right) / 2;
            return middle >= e.left && middle < e.right;
        };
        // The words of a reading at English's word, joined as English saw them: without spaces.
        auto joined = [&](const LineReading& r, float& sureness, bool& ownTail) {
            std::u32string text;
            sureness = 0;
            const WordReading* tail = nullptr;
            for (const auto& w : r.words)
                if (within(w)) {
                    text += codePoints(w.text);
                    sureness = std::max(sureness, w.confidence);
                    tail = &w;
                }
            const std::size_t stop = lastStop(text);
            if (stop == std::u32string::npos ||
                !lettersAllOf(text.substr(0, stop), Writing::cyrillic, 2))
                return std::u32string();
            const std::u32string ending = text.substr(stop + 1);
            ownTail = lettersAllOf(ending, Writing::cyrillic, 1) &&
                      std::none_of(ending.begin(), ending.end(),
                                   [](char32_t c) { return c >= '0' && c <= '9'; }) &&
                      tail->confidence >= kLatinWordSure &&
                      !lookAlike(toUtf8(ending), toUtf8(et.substr(eStop + 1)));
            return text.substr(0, stop + 1);
        };
        float sureness = 0;
        bool ownTail = false;
        std::u32string head = joined(reading, sureness, ownTail);
        if (head.empty() && own) {
            float ownSureness = 0;
            head = joined(*own, ownSureness, ownTail);
            sureness = std::max(sureness, ownSureness);
        }
        if (head.empty() || ownTail) continue;
        WordReading word{toUtf8(head + et.substr(eStop + 1)), sureness, e.left, e.right};
        std::vector<WordReading> out;
        for (const auto& w : reading.words) {
            if (!within(w)) {
                out.push_back(w);
                continue;
            }
            if (word.text.empty()) continue;  // already placed
            word.left = std::min(word.left, w.left);
            out.push_back(word);
            word.text.clear();
        }
        reading.words = std::move(out);
    }
}

bool ownModelMayAdd(const LineReading& r, Script script) {
    return r.worstWord() < kLatinWordSure ||
           (script == Script::arabic && hasForeignWord(r, script));
}

bool hasMixedWord(const LineReading& r, Script script) {
    return std::any_of(r.words.begin(), r.words.end(), [&](const WordReading& w) {
        bool own = false, latin = false;
        for (char32_t c : codePoints(w.text)) {
            own = own || ownLetter(c, script);
            latin = latin || writingOf(c) == Writing::latin;
        }
        return own && latin;
    });
}

void splitAtLatinWords(LineReading& reading, const LineReading& english, Script script) {
    const bool particles = script == Script::korean;
    std::vector<WordReading> out;
    for (const auto& w : reading.words) {
        const std::u32string cps = codePoints(w.text);
        std::size_t suffix = cps.size();  // where the run of own letters at the end starts
        while (suffix > 0 && ownLetter(cps[suffix - 1], script)) --suffix;
        std::size_t prefix = 0;  // where the run of own letters at the start ends
        while (prefix < cps.size() && ownLetter(cps[prefix], script)) ++prefix;
        const int tolerance = (w.right - w.left) / 10;
        bool split = false;
        for (std::size_t k = 0; k < english.words.size() && !split; ++k) {
            const WordReading& e = english.words[k];
            if (e.confidence < kLatinWordSure || !readsAsScript(Script::latin, e.text)) continue;
            const bool atLeft = std::abs(e.left - w.left) <= tolerance &&
                                e.right < w.right - tolerance && k + 1 < english.words.size() &&
                                english.words[k + 1].left < w.right;
            const bool atRight = std::abs(e.right - w.right) <= tolerance &&
                                 e.left > w.left + tolerance && k > 0 &&
                                 english.words[k - 1].right > w.left;
            if (atLeft && suffix > 0 && suffix < cps.size() &&
                (!particles || toUtf8(cps.substr(0, suffix)) != e.text)) {
                out.push_back({e.text, e.confidence, w.left, e.right});
                out.push_back(
                    {toUtf8(cps.substr(suffix)), w.confidence, english.words[k + 1].left, w.right});
                split = true;
            } else if (atRight && prefix > 0 && prefix < cps.size() &&
                       (!particles || toUtf8(cps.substr(prefix)) != e.text)) {
                out.push_back({toUtf8(cps.substr(0, prefix)), w.confidence, w.left,
                               english.words[k - 1].right});
                out.push_back({e.text, e.confidence, e.left, w.right});
                split = true;
            }
        }
        if (!split) out.push_back(w);
    }
    reading.words = std::move(out);
}

void takeLatinWords(LineReading& reading, const LineReading& english, Script script) {
    for (auto& w : reading.words) {
        if (ownWord(w, script)) continue;
        const bool number = script == Script::cyrillic && !hasLetters(w.text);
        for (const auto& e : english.words) {
            if (!samePlace(w, e) || e.confidence < kLatinWordSure ||
                !readsAsScript(Script::latin, e.text))
                continue;
            // Look-alike letters read as another Latin word than they look like: the shapes
            // disagree, and the surer reading wins. Read as the same word, they are left alone.
            // Digits where English surely reads letters are its model's English misreading a
            // Latin word ("458" for "USB"): English needs no lead over them, and in Cyrillic
            // lines may even be a little less sure (see kCyrillicDigitSlack).
            const bool similar = looksLatin(w.text);
            const bool disagrees = similar && !lookAlike(w.text, e.text);
            const float lead = !hasLetters(w.text) ? (number ? -kCyrillicDigitSlack : 0)
                               : disagrees         ? kLookAlikeLead
                                                   : kLatinWordLead;
            if (e.confidence >= w.confidence + lead && (!similar || disagrees)) w = e;
        }
    }
}

void takeSurerNumbers(LineReading& reading, const std::vector<const LineReading*>& others) {
    auto digits = [](const std::string& text) {
        std::string d;
        for (char c : text)
            if (c >= '0' && c <= '9') d += c;
        return d;
    };
    for (auto& w : reading.words) {
        const std::string own = digits(w.text);
        if (hasLetters(w.text) || own.empty()) continue;
        const WordReading* surest = nullptr;
        float agreeing = -1;  // the surest of the others that read the word's own digits
        for (const LineReading* r : others)
            for (const auto& o : r->words) {
                if (!samePlace(w, o) || hasLetters(o.text)) continue;
                const std::string theirs = digits(o.text);
                if (theirs == own) agreeing = std::max(agreeing, o.confidence);
                if (theirs != own && !theirs.empty() && o.confidence >= kLatinWordSure &&
                    o.confidence + kCyrillicDigitSlack >= w.confidence &&
                    (!surest || o.confidence > surest->confidence))
                    surest = &o;
            }
        if (surest && surest->confidence > agreeing) w = *surest;
    }
}

void takeSurerSigns(LineReading& reading, const std::vector<const LineReading*>& others) {
    for (auto& w : reading.words) {
        if (hasLetters(w.text)) continue;
        WordReading surest = w;
        for (const LineReading* r : others)
            for (const auto& o : r->words)
                if (samePlace(w, o) && !hasLetters(o.text) && o.confidence >= kSureWord &&
                    o.confidence > surest.confidence)
                    surest = o;
        w = surest;
    }
}

void takeOwnWords(LineReading& reading, const LineReading& own, Script script) {
    auto takes = [&](const WordReading& o, float foreign) {
        const bool surer = foreign < kLatinWordSure && o.confidence >= foreign + kOwnModelLead;
        const bool sure = script == Script::arabic && o.confidence >= kOwnWordSure &&
                          o.confidence + kOwnWordSlack >= foreign;
        return surer || sure;
    };
    for (auto& w : reading.words) {
        if (ownWord(w, script)) continue;
        for (const auto& o : own.words)
            if (samePlace(w, o) && ownWord(o, script) && takes(o, w.confidence)) w = o;
    }
    for (const auto& o : own.words) {
        if (!ownWord(o, script)) continue;
        std::vector<std::size_t> inside;
        int covered = 0;
        float surest = 0;
        for (std::size_t i = 0; i < reading.words.size(); ++i) {
            const WordReading& w = reading.words[i];
            const int middle = (w.left + w.right) / 2;
            if (middle < o.left || middle >= o.right) continue;
            inside.push_back(i);
            covered += std::min(w.right, o.right) - std::max(w.left, o.left);
            surest = std::max(surest, w.confidence);
        }
        const bool foreign = std::none_of(inside.begin(), inside.end(), [&](std::size_t i) {
            return ownWord(reading.words[i], script);
        });
        if (inside.size() < 2 || !foreign || covered < (o.right - o.left) * kSamePlace ||
            !takes(o, surest))
            continue;
        reading.words[inside.front()] = o;
        for (auto k = inside.rbegin(); std::next(k) != inside.rend(); ++k)
            reading.words.erase(reading.words.begin() + static_cast<std::ptrdiff_t>(*k));
    }
}

void inReadingOrder(LineReading& reading) {
    std::vector<WordReading> visual = reading.words;
    std::stable_sort(visual.begin(), visual.end(),
                     [](const WordReading& a, const WordReading& b) { return a.left < b.left; });
    std::vector<UBiDiLevel> levels;
    for (const auto& w : visual) {
        bool rightToLeft = false, leftToRight = false;
        for (char32_t c : codePoints(w.text)) {
            // The direction marks Tesseract adds say nothing about the word.
            if (u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_BIDI_CONTROL)) continue;
            const UCharDirection d = u_charDirection(static_cast<UChar32>(c));
            rightToLeft = rightToLeft || d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC;
            leftToRight = leftToRight || d == U_LEFT_TO_RIGHT || d == U_EUROPEAN_NUMBER;
        }
        levels.push_back(!rightToLeft && leftToRight ? 2 : 1);
    }
    std::vector<int32_t> map(visual.size());
    ubidi_reorderVisual(levels.data(), static_cast<int32_t>(levels.size()), map.data());
    reading.words.clear();
    for (int32_t i : map) reading.words.push_back(visual[static_cast<std::size_t>(i)]);
}

}  // namespace quillet::choice
