#include "recognition/accented_latin.h"

#include <algorithm>
#include <map>

#include <unicode/uchar.h>

#include "recognition/latin_language_hint.h"
#include "recognition/script_of_reading.h"
#include "recognition/text_script.h"
#include "recognition/unread_marks.h"
#include "recognition/word_forms.h"

namespace quillet::choice {

namespace {

// An accented word whose marks the ink shows, where the plain reading's word at its place lacks
// them, is taken when it reads at least this well.
constexpr float kInkAccentSure = 50;

// A word of unaccented letters the plain reading reads this much surer than the accented model
// reads other letters there stays as the plain reading has it.
constexpr float kPlainWordLead = 5;

// Accented models that must spell a word alike, and more than half of those that read it, for
// a mark its line's language does not write.
constexpr int kAgreeingModels = 3;

// A line's own language must read it this much more surely than the crop's language, and by
// kClearLanguageLead where the crop language's reading is about as sure as English's (it is
// taken then, and the two languages may only differ in a mark the ink cannot tell).
constexpr float kOwnLanguageLead = 3;
constexpr float kClearLanguageLead = 10;

// Whether the word has a marked letter `language` does not write.
bool hasForeignLetter(const std::string& word, const std::string& language) {
    const std::u32string letters = codePoints(word);
    return std::any_of(letters.begin(), letters.end(), [&](char32_t c) {
        const auto small = static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
        return small >= 0x80 && u_isalpha(static_cast<UChar32>(small)) &&
               !languageWrites(language, small);
    });
}

// Whether the reading has a word read surely with a letter `language` does not write, at the
// place of a word `other` reads otherwise and less surely.
bool readsForeignLetter(const LineReading& reading, const LineReading& other,
                        const std::string& language) {
    for (const auto& w : reading.words) {
        if (w.confidence < kSureWord || !hasForeignLetter(w.text, language)) continue;
        for (const auto& o : other.words)
            if (samePlace(w, o) && o.text != w.text && o.confidence < w.confidence) return true;
    }
    return false;
}

// Takes the accented model's spelling of words it reads as the same letters as the chosen
// reading, marks aside ("página" for "pagina"), fairly surely: the line as a whole stays with
// the reading that was surer, but only the accented model can read the marks.
// A capital with a dot above ("İ") reads as a small "i" to a model without it.
bool sameLetters(const std::string& plain, const std::string& accented) {
    const std::string a = withoutMarks(accented), p = withoutMarks(plain);
    if (a == p) return true;
    return accented.rfind("\u0130", 0) == 0 && !p.empty() && p[0] == 'i' &&
           a.substr(1) == p.substr(1);
}

// Whether the ink shows an accented word's marks: the plain word at its place, of the same letters
// marks aside, leaves marks of the ink unread (with `guessed`, the marks it has are guesses), and
// the accented word accounts for them all.
bool inkShowsMarks(const WordReading& plain, const WordReading& accented, const LineMarks& marks,
                   bool guessed) {
    return samePlace(plain, accented) && accented.text != plain.text &&
           sameLetters(plain.text, accented.text) && hasUnreadMarks(plain, marks, guessed) &&
           !hasUnreadMarks(accented, marks, false);
}

// A word of letters without marks, and at least one letter.
bool unaccentedWord(const std::string& word) {
    return hasLetters(word) && std::all_of(word.begin(), word.end(), [](char c) {
               return static_cast<unsigned char>(c) < 0x80;
           });
}

}  // namespace

bool mostlySure(const LineReading& english) {
    const auto sureWords =
        std::count_if(english.words.begin(), english.words.end(),
                      [](const WordReading& w) { return w.confidence >= kSureWord; });
    return !english.words.empty() &&
           2 * static_cast<std::size_t>(sureWords) >= english.words.size();
}

bool readsInkMarks(const LineReading& plain, const LineReading& accented, const LineMarks& marks,
                   bool guessed) {
    for (const auto& a : accented.words)
        for (const auto& w : plain.words)
            if (a.confidence >= kSureWord && inkShowsMarks(w, a, marks, guessed)) return true;
    return false;
}

void takeAccents(LineReading& reading, const LineReading& accented, const LineMarks* marks,
                 bool guessed) {
    for (auto& w : reading.words) {
        for (const auto& a : accented.words)
            if (samePlace(w, a) && a.text != w.text && sameLetters(w.text, a.text) &&
                (a.confidence >= kSureWord || a.confidence >= w.confidence ||
                 (marks && a.confidence >= kInkAccentSure &&
                  inkShowsMarks(w, a, *marks, guessed)))) {
                w.text = a.text;
                break;
            }
    }
}

void takeAgreedForeignMarks(LineReading& reading, const std::string& language,
                            const std::vector<const LineReading*>& others) {
    for (auto& w : reading.words) {
        std::map<std::string, int> spellings;
        int readers = 0;
        for (const LineReading* o : others)
            for (const auto& ow : o->words) {
                if (!samePlace(w, ow)) continue;
                ++readers;
                if (ow.text != w.text && sameLetters(w.text, ow.text) &&
                    hasForeignLetter(ow.text, language))
                    ++spellings[ow.text];
                break;
            }
        for (const auto& [spelling, n] : spellings)
            if (n >= kAgreeingModels && 2 * n > readers) {
                w.text = spelling;
                break;
            }
    }
}

void keepPlainWords(LineReading& accented, const LineReading& plain, const LineMarks* marks) {
    // A plain word that covers more than one accented word is read differently, not misread.
    auto alone = [&](const WordReading& w) {
        return std::count_if(accented.words.begin(), accented.words.end(), [&](const auto& a) {
                   return std::min(a.right, w.right) > std::max(a.left, w.left);
               }) == 1;
    };
    for (auto& a : accented.words)
        for (const auto& w : plain.words) {
            if (!samePlace(a, w) || a.text == w.text || !alone(w)) continue;
            const bool signs =
                !hasLetters(a.text) && !hasLetters(w.text) && w.confidence >= kSureWord;
            const bool letters = unaccentedWord(a.text) && unaccentedWord(w.text) &&
                                 w.confidence >= a.confidence + kPlainWordLead &&
                                 (!marks || !leavesInkUnexplained(w, *marks));
            if (signs || letters) {
                a = w;
                break;
            }
        }
}

bool readsMarksSurer(const LineReading& plain, const LineReading& accented) {
    for (const auto& a : accented.words) {
        if (a.confidence < kSureLine) continue;
        for (const auto& w : plain.words)
            if (samePlace(w, a) && a.text != w.text && sameLetters(w.text, a.text) &&
                a.confidence >= w.confidence + kAccentLead)
                return true;
    }
    return false;
}

bool plainLetters(const std::string& word) {
    const std::u32string cps = codePoints(word);
    return cps.size() >= 3 && std::all_of(cps.begin(), cps.end(), [](char32_t c) {
               return writingOf(c) == Writing::latin;
           });
}

void undottedEndings(LineReading& r, const LineMarks& marks) {
    auto dotted = [](const std::string& text) {
        return text.find_first_of("ij") != std::string::npos;
    };
    for (auto& w : r.words) {
        WordReading ls = w;
        ls.text = withEndingIsAsLs(w.text);
        if (ls.text == w.text || !hasUnreadMarks(w, marks, false) ||
            hasUnreadMarks(ls, marks, false))
            continue;
        const bool dotsShow = std::any_of(r.words.begin(), r.words.end(), [&](const auto& o) {
            return &o != &w && dotted(o.text) && !hasUnreadMarks(o, marks, false);
        });
        if (dotsShow) w = ls;
    }
}

const LineMarks* marksOf(const CropLines& crop, std::size_t i) {
    return i < crop.marks.size() && crop.marks[i] ? &*crop.marks[i] : nullptr;
}

bool inkShowsDotlessI(const Readings& readings, const CropLines& crop, const ModelSet& english,
                      const std::vector<std::size_t>& trial) {
    for (std::size_t i : trial) {
        const LineReading* r = readings.get(i, english);
        const LineMarks* ink = marksOf(crop, i);
        if (!r || !ink) continue;
        const bool dotsShow = std::any_of(r->words.begin(), r->words.end(), [&](const auto& w) {
            return plainLetters(w.text) && w.text.find_first_of("ij") != std::string::npos &&
                   !hasUnreadMarks(w, *ink, false);
        });
        if (!dotsShow) continue;
        for (const auto& w : r->words) {
            if (!plainLetters(w.text) || !unaccentedWord(w.text) ||
                w.text.find('i') == std::string::npos || !hasUnreadMarks(w, *ink, false))
                continue;
            WordReading dotless = w;
            std::string text;
            for (char c : w.text) text += c == 'i' ? std::string("ı") : std::string(1, c);
            dotless.text = text;
            if (!hasUnreadMarks(dotless, *ink, false)) return true;
        }
    }
    return false;
}

std::vector<std::string> accentCandidates(const std::string& latinText,
                                          const std::vector<std::string>& languages,
                                          bool dotlessI) {
    const LatinHint hint = leadingLatinModels(latinText, languages);
    const bool named = hint.models.size() > 1 || hint.hits >= kTellingHits;
    if (!hint.models.empty() && named) return hint.models;
    std::vector<std::string> writing =
        dotlessI ? latinModelsWriting(U'ı', languages) : std::vector<std::string>{};
    if (writing.empty()) return languages;
    for (const auto& l : hint.models)
        if (std::find(writing.begin(), writing.end(), l) == writing.end()) writing.push_back(l);
    return writing;
}

AccentedFirst accentedFirst(const Readings& readings, const CropLines& crop,
                            const RecognitionPlan& plan, const std::vector<bool>& doubtful) {
    AccentedFirst first;
    const ScriptModels* latin = find(plan.scripts, Script::latin);
    if (!latin || plan.latinLanguages.empty()) return first;
    bool sureLine = false;
    std::string latinText;
    std::vector<std::size_t> marked;
    for (std::size_t i = 0; i < crop.count; ++i) {
        const LineReading* english = readings.get(i, latin->probe);
        if (!english || !readsAsScript(Script::latin, english->text())) continue;
        latinText += english->text() + "\n";
        sureLine = sureLine || sure(*english, Script::latin);
        const LineMarks* ink = marksOf(crop, i);
        if (mostlySure(*english) && (!ink || hasUnreadMarks(*english, *ink, true)))
            marked.push_back(i);
    }
    std::stable_sort(marked.begin(), marked.end(), [&](std::size_t a, std::size_t b) {
        return readings.get(a, latin->probe)->worstWord() <
               readings.get(b, latin->probe)->worstWord();
    });
    if (marked.size() > kTrialLines) marked.resize(kTrialLines);
    for (std::size_t i : marked)
        if (doubtful[i] && marksOf(crop, i)) first.candidates.push_back(i);
    if (first.candidates.empty() || !sureLine) return {};
    const bool dotless = inkShowsDotlessI(readings, crop, latin->probe, marked);
    for (std::size_t i : marked)
        for (const auto& l : accentCandidates(latinText, plan.latinLanguages, dotless))
            first.probes.push_back({i, l});
    return first;
}

bool readsAsAccentedLatin(const Readings& readings, const CropLines& crop,
                          const std::vector<std::string>& languages, std::size_t line) {
    const LineMarks* ink = marksOf(crop, line);
    return ink && std::any_of(languages.begin(), languages.end(), [&](const std::string& l) {
               const LineReading* r = readings.get(line, l);
               return r && sure(*r, Script::latin) && withoutMarks(r->text()) != r->text() &&
                      !leavesInkUnexplained(*r, *ink);
           });
}

std::vector<std::string> namedByLine(const Readings& readings, std::size_t line,
                                     const ModelSet& english,
                                     const std::vector<std::string>& languages) {
    const LineReading* r = readings.get(line, english);
    return r ? leadingLatinModels(r->text(), languages).models : std::vector<std::string>{};
}

bool readsOwnLanguage(const Readings& readings, const CropLines& crop, std::size_t line,
                      const std::string& own, const std::string& language, const ModelSet& english,
                      const std::vector<std::string>& named) {
    const LineReading* r = readings.get(line, own);
    const LineReading* c = readings.get(line, language);
    if (!r || !readsAsScript(Script::latin, r->text())) return false;
    if (!c || !readsAsScript(Script::latin, c->text())) return true;
    const LineMarks* ink = marksOf(crop, line);
    const bool ownUnexplained = ink && leavesInkUnexplained(*r, *ink);
    const bool cropUnexplained = ink && leavesInkUnexplained(*c, *ink);
    if (ownUnexplained && !cropUnexplained) return false;
    const LineReading* e = readings.get(line, english);
    const float plain = e ? e->confidence() : 0;
    if (cropUnexplained && !ownUnexplained) return r->confidence() >= plain - kAccentSlack;
    auto lead = [&](const std::string& l) {
        return std::find(named.begin(), named.end(), l) != named.end() ? kAccentLead : 0;
    };
    const float ahead = r->confidence() + lead(own) - c->confidence() - lead(language);
    const bool cropTaken = c->confidence() >= plain - kAccentSlack;
    return readsForeignLetter(*r, *c, language) && r->confidence() >= plain &&
           ahead >= (cropTaken ? kClearLanguageLead : kOwnLanguageLead);
}

std::optional<std::string> ownLanguage(const Readings& readings, const CropLines& crop,
                                       std::size_t line, const std::vector<std::string>& languages,
                                       const std::string& language, const ModelSet& english) {
    const std::vector<std::string> named = namedByLine(readings, line, english, languages);
    std::optional<std::string> surest;
    for (const auto& l : languages)
        if (l != language && readsOwnLanguage(readings, crop, line, l, language, english, named) &&
            (!surest ||
             readings.get(line, l)->confidence() > readings.get(line, *surest)->confidence()))
            surest = l;
    return surest;
}

}  // namespace quillet::choice
