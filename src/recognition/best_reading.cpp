#include "recognition/best_reading.h"

#include <algorithm>

#include <unicode/uchar.h>

#include "recognition/script_of_reading.h"
#include "recognition/taken_words.h"

namespace quillet::choice {

namespace {

// The lead the script most lines chose has over the others on a doubtful line.
constexpr float kMajorityLead = 6;

// A word as words are written: small letters, perhaps after a capital, or capitals only.
bool writtenAsWord(const std::u32string& letters) {
    const auto small = [](char32_t c) { return u_islower(static_cast<UChar32>(c)) != 0; };
    return std::all_of(letters.begin() + (letters.empty() ? 0 : 1), letters.end(), small) ||
           std::none_of(letters.begin(), letters.end(), small);
}

// The letters of a word, signs and digits left out.
std::u32string letters(const std::string& word) {
    std::u32string out;
    for (char32_t c : codePoints(word))
        if (writingOf(c) != Writing::none) out += c;
    return out;
}

// A Cyrillic word of three letters or more, written as words are.
bool cyrillicWord(const WordReading& w) {
    const std::u32string l = letters(w.text);
    const auto cyrillic = std::count_if(
        l.begin(), l.end(), [](char32_t c) { return writingOf(c) == Writing::cyrillic; });
    return cyrillic >= 3 && writtenAsWord(l) && ownWord(w, Script::cyrillic);
}

// Whether a Latin reading of a line reads a Cyrillic word of the Cyrillic reading as Latin
// nonsense: English and the accented models read Cyrillic words as Latin ones, often surely
// ("олег" as "oner"), so a Latin word at the place of a sure Cyrillic word must be surer than it;
// and they read the small Cyrillic letters shaped like small capitals (в, к, м, н, т) as
// capitals, so a Latin word there not written as words are ("YepHoBMK" for "черновик") is none.
bool misreadsCyrillicWord(const LineReading& latin, const LineReading& cyrillic) {
    for (const auto& c : cyrillic.words) {
        if (!cyrillicWord(c)) continue;
        for (const auto& l : latin.words)
            if (samePlace(c, l) &&
                ((c.confidence >= kLatinWordSure && l.confidence < c.confidence) ||
                 !writtenAsWord(letters(l.text))))
                return true;
    }
    return false;
}

}  // namespace

double eastAsianColumns(const Readings& readings, std::size_t lines,
                        const std::vector<ScriptModels>& scripts) {
    std::vector<double> widths;
    for (std::size_t i = 0; i < lines; ++i)
        for (const auto& s : scripts) {
            if (!eastAsian(s.script)) continue;
            for (const ModelSet& m : {s.probe, ownModel(s.probe)}) {
                const LineReading* r = readings.get(i, m);
                if (!r || !inScript(*r, s.script)) continue;
                for (const auto& w : r->words) {
                    const std::u32string cps = codePoints(w.text);
                    if (cps.size() >= 2 && std::all_of(cps.begin(), cps.end(), eastAsianCharacter))
                        widths.push_back(static_cast<double>(w.right - w.left) /
                                         static_cast<double>(cps.size()));
                }
                if (m == ownModel(s.probe)) break;
            }
        }
    if (widths.empty()) return 0;
    std::nth_element(widths.begin(), widths.begin() + widths.size() / 2, widths.end());
    return widths[widths.size() / 2];
}

Pick best(const Readings& readings, std::size_t line, const std::vector<ScriptModels>& scripts,
          const std::vector<std::string>& latinLanguages, std::optional<int> lead, bool alone,
          double eastAsianWidth) {
    Pick pick, wide, asWide, eastAsianPick;
    float bestScore = -1, bestWide = -1, bestAsWide = -1, bestEastAsian = -1;
    const ScriptModels* latin = find(scripts, Script::latin);
    const LineReading* english = latin ? readings.get(line, latin->probe) : nullptr;
    // The Cyrillic reading that Latin readings are checked against (see misreadsCyrillicWord),
    // its words with a Latin ending as English ends them; none where it is not in Cyrillic.
    auto withEndings = [&](const LineReading& r, const ModelSet& models) {
        LineReading joined = r;
        joinLatinEndings(joined, readings.get(line, ownModel(models)), *english);
        return joined;
    };
    const ScriptModels* cyrillicModels = find(scripts, Script::cyrillic);
    std::optional<LineReading> cyrillic;
    if (const LineReading* c = cyrillicModels ? readings.get(line, cyrillicModels->probe) : nullptr;
        c && inScript(*c, Script::cyrillic))
        cyrillic = english ? withEndings(*c, cyrillicModels->probe) : *c;
    auto consider = [&](const ScriptModels& s, const ModelSet& models) {
        const LineReading* r = readings.get(line, models);
        if (!r || r->words.empty()) return;
        // Cyrillic words with a Latin ending count as English ends them; whether the reading is
        // in Cyrillic is told from the Cyrillic model's letters (an ending is Latin letters where
        // it read look-alike ones).
        const LineReading* read = r;
        LineReading joined;
        if (s.script == Script::cyrillic && english && models != latin->probe) {
            joined = withEndings(*r, models);
            r = &joined;
        }
        // English beside another script's model reads Latin lines too: such a reading is a
        // Latin one.
        // Where most lines are Japanese, a line of Chinese characters alone that the Japanese
        // model reads is Japanese too (Japanese writes "確認" in its own forms); where most are
        // Chinese, it is a Chinese reading (the Chinese model may have read the line's small
        // characters as signs, and only the Japanese model, the first guess, read it).
        const bool chineseCharacters =
            s.script == Script::japanese && lead && readsAsScript(Script::hanSimplified, r->text());
        const bool kanji = chineseCharacters && *lead == family(Script::japanese);
        const ScriptModels* chinese = chineseCharacters && *lead == family(Script::hanSimplified)
                                          ? chineseScript(scripts)
                                          : nullptr;
        const ScriptModels* as = inScript(*read, s.script) || kanji                 ? &s
                                 : chinese                                          ? chinese
                                 : latin && readsAsScript(Script::latin, r->text()) ? latin
                                                                                    : nullptr;
        if (!as || (as == latin && cyrillic && misreadsCyrillicWord(*r, *cyrillic))) return;
        const float score =
            r->confidence() + (lead && family(as->script) == *lead ? kMajorityLead : 0);
        const bool misread = as->script == Script::latin && hasWideLatinWord(*r);
        const bool eastAsianWide =
            as->script == Script::latin && !misread && hasWideLatinWord(*r, eastAsianWidth);
        float& top = misread ? bestWide : eastAsianWide ? bestAsWide : bestScore;
        if (score > top) {
            top = score;
            (misread ? wide : eastAsianWide ? asWide : pick) = {as, *r, models};
        }
        if (eastAsian(as->script) && r->confidence() >= kSureWord && score > bestEastAsian) {
            bestEastAsian = score;
            eastAsianPick = {as, *r, models};
        }
    };
    for (const auto& s : scripts) consider(s, s.probe);
    // The scripts' own models alone, for lines English beside them read as Latin nonsense (they
    // read Latin words as sure nonsense of their own, so only there).
    if (alone)
        for (const auto& s : scripts)
            if (ownModel(s.probe) != s.probe) consider(s, ownModel(s.probe));
    if (latin)
        for (const auto& l : latinLanguages) consider(*latin, l);
    if (asWide.valid() && bestAsWide > bestScore)
        return eastAsianPick.valid() ? eastAsianPick : asWide;
    if (pick.valid()) return pick;
    if (wide.valid()) return wide;
    // Text without letters (numbers, times, symbols) is in no script: any model's reading
    // without letters will do, the most confident one.
    for (const auto& s : scripts) {
        const LineReading* r = readings.get(line, s.probe);
        if (!r || r->words.empty() || hasLetters(r->text())) continue;
        if (r->confidence() > bestScore) {
            bestScore = r->confidence();
            pick = {&s, *r, s.probe};
        }
    }
    return pick;
}

}  // namespace quillet::choice
