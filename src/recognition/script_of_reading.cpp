#include "recognition/script_of_reading.h"

#include <algorithm>

namespace quillet::choice {

namespace {

// A Latin letter takes about half the width of a Chinese, Japanese or Korean character: a word
// read as Latin letters or digits whose characters are this much wider than those of the
// longest Latin word of kReferenceLetters letters or more beside it is East Asian characters
// misread ("藍牙 Bluetooth 設定" as "EF Bluetooth RE").
constexpr double kWideLetters = 1.6;
constexpr int kReferenceLetters = 4;

// Nor is a Latin letter or digit as wide as an East Asian character of the crop: a word of two
// such characters or more, each at least this share of the width the crop's East Asian
// characters take, is East Asian characters misread too ("导入 CSV" as "SA CSV", where no Latin
// word of kReferenceLetters letters stands beside it). Capitals and digits of interface fonts
// take about two thirds of it.
constexpr double kEastAsianWide = 0.85;

}  // namespace

const ScriptModels* find(const std::vector<ScriptModels>& scripts, Script script) {
    for (const auto& s : scripts)
        if (s.script == script) return &s;
    return nullptr;
}

bool eastAsian(Script s) { return isHan(s) || s == Script::japanese || s == Script::korean; }

bool eastAsianCharacter(char32_t c) {
    const Writing w = writingOf(c);
    return w == Writing::han || w == Writing::kana || w == Writing::hangul;
}

bool hasEastAsianCharacters(const std::string& text) {
    const std::u32string cps = codePoints(text);
    return std::any_of(cps.begin(), cps.end(), eastAsianCharacter);
}

bool mostlyEastAsian(const std::string& text) {
    int eastAsian = 0, letters = 0;
    for (char32_t c : codePoints(text)) {
        if (writingOf(c) == Writing::none) continue;
        ++letters;
        eastAsian += eastAsianCharacter(c);
    }
    return letters > 0 && 2 * eastAsian >= letters;
}

const ScriptModels* chineseScript(const std::vector<ScriptModels>& scripts) {
    for (const auto& s : scripts)
        if (isHan(s.script)) return &s;
    return nullptr;
}

const ScriptModels* eastAsianGate(const std::vector<ScriptModels>& scripts) {
    const ScriptModels* chinese = chineseScript(scripts);
    return chinese ? chinese : find(scripts, Script::japanese);
}

int family(Script s) {
    return isHan(s) ? static_cast<int>(Script::hanSimplified) : static_cast<int>(s);
}

bool hasLetters(const std::string& text) {
    for (char32_t c : codePoints(text))
        if (writingOf(c) != Writing::none) return true;
    return false;
}

bool samePlace(const WordReading& a, const WordReading& b) {
    const int common = std::min(a.right, b.right) - std::max(a.left, b.left);
    return common > 0 && common >= (a.right - a.left) * kSamePlace &&
           common >= (b.right - b.left) * kSamePlace;
}

ModelSet ownModel(const ModelSet& models) { return models.substr(0, models.find('+')); }

bool unlikeLatin(Script s) { return s != Script::latin && s != Script::cyrillic; }

bool ownWord(const WordReading& w, Script script) {
    for (char32_t c : codePoints(w.text))
        if (c >= '0' && c <= '9') return false;
    return readsAsScript(script, w.text) && !looksLatin(w.text);
}

bool hasSureEastAsianWord(const LineReading& r) {
    return std::any_of(r.words.begin(), r.words.end(), [](const WordReading& w) {
        const std::u32string cps = codePoints(w.text);
        return cps.size() >= 2 && w.confidence >= kLatinWordSure &&
               std::all_of(cps.begin(), cps.end(), eastAsianCharacter);
    });
}

bool latinAround(const LineReading& r, Script script) {
    if (!unlikeLatin(script)) return false;
    bool sure = false;
    for (const auto& w : r.words) {
        int letters = 0;
        for (char32_t c : codePoints(w.text)) {
            const Writing k = writingOf(c);
            if (k == Writing::none || k == Writing::latin) continue;
            // Japanese is kana and Chinese characters; a character alone has no kana.
            const Script as =
                script == Script::japanese && k == Writing::han ? Script::hanSimplified : script;
            if (!readsAsScript(as, toUtf8(std::u32string(1, c)))) return false;
            ++letters;
        }
        sure = sure || (letters >= 2 && w.confidence >= kLatinWordSure && ownWord(w, script));
    }
    return sure;
}

bool inScript(const LineReading& r, Script script) {
    if (!readsAsScript(script, r.text()) && !latinAround(r, script)) return false;
    const int least = script == Script::cyrillic ? 3 : script == Script::arabic ? 2 : 0;
    const Writing own = script == Script::cyrillic ? Writing::cyrillic : Writing::arabic;
    return least == 0 || std::any_of(r.words.begin(), r.words.end(), [&](const WordReading& w) {
               return charactersOf(w.text, own) >= least;
           });
}

bool lettersAllOf(const std::u32string& text, Writing kind, int least) {
    int n = 0;
    for (char32_t c : text) {
        const Writing w = writingOf(c);
        if (w == Writing::none) continue;
        if (w != kind) return false;
        ++n;
    }
    return n >= least;
}

bool hasWideLatinWord(const LineReading& r, double eastAsian) {
    auto columnsPerCharacter = [](const WordReading& w, const std::u32string& cps) {
        return static_cast<double>(w.right - w.left) / static_cast<double>(cps.size());
    };
    double reference = 0;
    int longest = 0;
    for (const auto& w : r.words) {
        const std::u32string cps = codePoints(w.text);
        const int letters = static_cast<int>(std::count_if(
            cps.begin(), cps.end(), [](char32_t c) { return writingOf(c) == Writing::latin; }));
        if (lettersAllOf(cps, Writing::latin, 0) && letters >= kReferenceLetters &&
            letters > longest) {
            longest = letters;
            reference = columnsPerCharacter(w, cps);
        }
    }
    if (reference <= 0 && eastAsian <= 0) return false;
    return std::any_of(r.words.begin(), r.words.end(), [&](const WordReading& w) {
        const std::u32string cps = codePoints(w.text);
        const bool alphanumeric = std::any_of(cps.begin(), cps.end(), [](char32_t c) {
            return writingOf(c) == Writing::latin || (c >= '0' && c <= '9');
        });
        if (cps.empty() || !alphanumeric || !lettersAllOf(cps, Writing::latin, 0)) return false;
        const double columns = columnsPerCharacter(w, cps);
        return (reference > 0 && columns >= kWideLetters * reference) ||
               (eastAsian > 0 && cps.size() >= 2 && columns >= kEastAsianWide * eastAsian);
    });
}

bool sure(const LineReading& r, Script script) {
    return (inScript(r, script) || !hasLetters(r.text())) && r.confidence() >= kSureLine &&
           r.worstWord() >= kSureWord && !hasWideLatinWord(r);
}

bool hasForeignWord(const LineReading& r, Script script) {
    return std::any_of(r.words.begin(), r.words.end(),
                       [&](const WordReading& w) { return !ownWord(w, script); });
}

bool ownLetter(char32_t c, Script script) {
    const Writing w = writingOf(c);
    switch (script) {
        case Script::latin:
            return w == Writing::latin;
        case Script::arabic:
            return w == Writing::arabic;
        case Script::cyrillic:
            return w == Writing::cyrillic;
        case Script::hanSimplified:
        case Script::hanTraditional:
            return w == Writing::han;
        case Script::japanese:
            return w == Writing::kana || w == Writing::han;
        case Script::korean:
            return w == Writing::hangul;
    }
    return false;
}

bool mostlyOwnLetters(const LineReading& r, Script script) {
    const int weight = eastAsian(script) ? 2 : 1;
    int own = 0, other = 0;
    for (char32_t c : codePoints(r.text())) {
        if (writingOf(c) == Writing::none) continue;
        if (ownLetter(c, script))
            own += weight;
        else
            ++other;
    }
    return own > 0 && own >= other;
}

}  // namespace quillet::choice
