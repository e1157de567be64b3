#include "recognition/line_choice.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <tuple>

#include <unicode/ubidi.h>
#include <unicode/uchar.h>

#include "recognition/latin_language_hint.h"
#include "recognition/text_script.h"
#include "recognition/unread_marks.h"
#include "recognition/word_forms.h"

namespace quillet {

namespace {

// Confidences are Tesseract's, 0..100.
// A line of the first guess this confident, whose every word reads at least kSureWord, in the
// guess's script, is not probed further.
constexpr float kSureLine = 85;
constexpr float kSureWord = 70;
// A doubtful line English reads at least this confidently is most likely Latin: the other
// scripts' models read it at once, as a sure reading of another script would spare little.
constexpr float kLikelyLatin = 60;
// A Latin reading this close to the winning reading of another script makes the line
// contested.
constexpr float kLatinContest = 20;
// The lead the script most lines chose has over the others on a doubtful line.
constexpr float kMajorityLead = 6;
// A Latin word of the English reading replaces the word at its place in another script's
// reading when it reads at least this well, and this much better.
constexpr float kLatinWordSure = 85;
constexpr float kLatinWordLead = 12;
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
// Confidences of two readings this close say nothing of the form of Chinese.
constexpr float kFormNoise = 1;
// Two words are at one place when each covers this much of the other's width.
constexpr double kSamePlace = 0.6;
// An accented model's reading of a Latin line is kept unless it is this much less confident
// than English's (it reads the accents English cannot).
constexpr float kAccentSlack = 4;
// Function words of one language that name it without a trial.
constexpr int kTellingHits = 2;
// Without function words, an accented model must read the most doubtful Latin line this much
// better than English to be tried on every Latin line.
constexpr float kAccentLead = 3;
// The least sure Latin lines, at most this many, whose ink shows marks their reading lacks are
// the accented models' trial: one line alone often holds no mark that tells the languages apart.
constexpr std::size_t kTrialLines = 3;
// An accented word whose marks the ink shows, where the plain reading's word at its place lacks
// them, is taken when it reads at least this well.
constexpr float kInkAccentSure = 50;
// A word of unaccented letters the plain reading reads this much surer than the accented model
// reads other letters there stays as the plain reading has it.
constexpr float kPlainWordLead = 5;
// A line whose best word reads worse than this, with at most this many letters, is a speck.
constexpr float kSpeck = 45;
constexpr std::size_t kSpeckLetters = 2;
// A line the crop's edge may have cut that no model reads this well was cut.
constexpr float kCutLine = 70;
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
// Columns from the crop's edge within which a lone bar is a window border.
constexpr int kBorderColumns = 6;
// Columns between a border and the text beside it, at least (about a space's width).
constexpr int kBorderGap = 8;

// Readings are asked for in rounds and kept, so no line is read twice with one model set.
class Readings {
  public:
    Readings(LineReader& reader, const CancellationToken& cancellation)
        : reader_(reader), cancellation_(cancellation) {}

    void fetch(const std::vector<LineProbe>& probes) { read(probes, done_); }

    // Reads the probes but holds the readings back: the choice sees one only once a fetch asks
    // for it, which then reads nothing. The first guess reads so, so that its readings count
    // only where the choice asks for them whatever the guess, and the text does not depend on
    // the capture before.
    void prefetch(const std::vector<LineProbe>& probes) { read(probes, held_); }
    const LineReading* held(const LineProbe& p) const { return find(held_, p); }

    const LineReading* get(std::size_t line, const ModelSet& models) const {
        return get({line, models});
    }
    const LineReading* get(const LineProbe& p) const { return find(done_, p); }

  private:
    using Key = std::tuple<std::size_t, ModelSet, int, int>;
    using Store = std::map<Key, std::optional<LineReading>>;
    static Key key(const LineProbe& p) {
        return p.piece() ? Key{p.line, p.models, p.left, p.right} : Key{p.line, p.models, 0, 0};
    }
    static const LineReading* find(const Store& store, const LineProbe& p) {
        const auto it = store.find(key(p));
        return it != store.end() && it->second ? &*it->second : nullptr;
    }
    void read(const std::vector<LineProbe>& probes, Store& into) {
        std::vector<LineProbe> missing;
        for (const auto& p : probes) {
            if (into.count(key(p)) || (&into == &held_ && done_.count(key(p))) ||
                std::find(missing.begin(), missing.end(), p) != missing.end())
                continue;
            if (auto h = held_.find(key(p)); h != held_.end()) {
                into.insert(held_.extract(h));
                continue;
            }
            missing.push_back(p);
        }
        if (missing.empty() || cancellation_.cancelled()) return;
        auto got = reader_.read(missing);
        for (std::size_t i = 0; i < missing.size(); ++i) {
            std::optional<LineReading> r = i < got.size() ? std::move(got[i]) : std::nullopt;
            into.emplace(key(missing[i]), std::move(r));
        }
    }
    LineReader& reader_;
    const CancellationToken& cancellation_;
    Store done_;
    Store held_;  // read ahead, not yet asked for
};

struct Pick {
    const ScriptModels* script = nullptr;
    LineReading reading;
    ModelSet models;
    bool valid() const { return script != nullptr; }
};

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

// Whether East Asian characters make up at least half of the text's letters.
bool mostlyEastAsian(const std::string& text) {
    int eastAsian = 0, letters = 0;
    for (char32_t c : codePoints(text)) {
        if (writingOf(c) == Writing::none) continue;
        ++letters;
        eastAsian += eastAsianCharacter(c);
    }
    return letters > 0 && 2 * eastAsian >= letters;
}

// The first Chinese script of the plan; nothing without one.
const ScriptModels* chineseScript(const std::vector<ScriptModels>& scripts) {
    for (const auto& s : scripts)
        if (isHan(s.script)) return &s;
    return nullptr;
}

// The model that tells whether a line may be Chinese, Japanese or Korean: the first Chinese
// one, else the Japanese one (both read every East Asian script's characters as their own).
const ScriptModels* eastAsianGate(const std::vector<ScriptModels>& scripts) {
    const ScriptModels* chinese = chineseScript(scripts);
    return chinese ? chinese : find(scripts, Script::japanese);
}

// Han's two forms count as one script when lines vote.
int family(Script s) {
    return isHan(s) ? static_cast<int>(Script::hanSimplified) : static_cast<int>(s);
}

bool hasLetters(const std::string& text) {
    for (char32_t c : codePoints(text))
        if (writingOf(c) != Writing::none) return true;
    return false;
}

// Two words are at one place when each covers most of the other's width.
bool samePlace(const WordReading& a, const WordReading& b) {
    const int common = std::min(a.right, b.right) - std::max(a.left, b.left);
    return common > 0 && common >= (a.right - a.left) * kSamePlace &&
           common >= (b.right - b.left) * kSamePlace;
}

// The script's own model of a set ("ara" of "ara+eng").
ModelSet ownModel(const ModelSet& models) { return models.substr(0, models.find('+')); }

// Scripts whose letters hardly look like Latin ones: their models alone read Latin text as
// unsure nonsense, not as look-alike letters.
bool unlikeLatin(Script s) { return s != Script::latin && s != Script::cyrillic; }

// A word in the line's own script for sure: no Latin look-alike, no digits inside.
bool ownWord(const WordReading& w, Script script) {
    for (char32_t c : codePoints(w.text))
        if (c >= '0' && c <= '9') return false;
    return readsAsScript(script, w.text) && !looksLatin(w.text);
}

// A line of Latin words around a sure word of the script (a file name, a product, a verb):
// besides the script's letters it has only Latin ones. Not in Cyrillic, whose models read an
// accented Latin word as a sure Cyrillic one ("Modèle" as "Модёе").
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

// Whether a reading of the script's models is in that script. A Cyrillic reading needs a word
// of three letters or more: Cyrillic models with English beside them read stray marks and
// characters of other scripts as short Cyrillic words ("{Е Chrome ВА").
bool inScript(const LineReading& r, Script script) {
    if (!readsAsScript(script, r.text()) && !latinAround(r, script)) return false;
    return script != Script::cyrillic ||
           std::any_of(r.words.begin(), r.words.end(), [](const WordReading& w) {
               int letters = 0;
               for (char32_t c : codePoints(w.text)) letters += writingOf(c) == Writing::cyrillic;
               return letters >= 3;
           });
}

// Whether every letter of `text` is of the writing `kind`, with at least `least` of them.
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

// Whether the reading has a word of Latin letters or digits whose characters are far wider than
// those of the longest Latin word beside it (see kWideLetters), or, where the crop's East Asian
// characters are known to take `eastAsian` columns each, nearly as wide as those (see
// kEastAsianWide).
bool hasWideLatinWord(const LineReading& r, double eastAsian = 0) {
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

// The columns an East Asian character takes in the crop: the median over the words of two East
// Asian characters or more that the East Asian models read in their own script (their readings
// of other scripts' lines are other letters or nonsense of no telling width); 0 without any.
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

bool sure(const LineReading& r, Script script) {
    return (inScript(r, script) || !hasLetters(r.text())) && r.confidence() >= kSureLine &&
           r.worstWord() >= kSureWord && !hasWideLatinWord(r);
}

// Where a word's last full stop is; npos without one.
std::size_t lastStop(const std::u32string& word) { return word.rfind(U'.'); }

// Joins Cyrillic words to the Latin ending English reads after their full stop: a file name
// written in Cyrillic with a Latin extension ("черновик.odt") is one word, whose Cyrillic part
// the Cyrillic model reads and whose extension it reads as digits or unsure look-alike letters
// ("черновик.о9т"), while English reads the extension and makes nonsense of the rest
// ("YepHoBuK.odt"). The Cyrillic part comes from `reading`, else from `own` (the Cyrillic
// model's reading alone, where English beside it took the whole word); the ending from
// English, where the Cyrillic ending is not a sure Cyrillic word. The joined word is as sure
// as the surer of the words it replaces.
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
                      tail->confidence >= kLatinWordSure;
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

// The most confident reading of the line that is in its own model's script; the scripts of
// `lead`'s family get kMajorityLead on top. With `alone`, the readings of the scripts' own models
// alone count too. A Latin reading with a word far wider than the Latin word beside it (see
// hasWideLatinWord) counts only where no other reading does; one with a word nearly as wide as
// the crop's East Asian characters (`eastAsianWidth` columns each) yields to a fairly sure East
// Asian reading (kSureWord), but not to other scripts' readings or unsure East Asian ones: those
// make no more sense of the line, and the Korean words of a Latin line are read again later.
Pick best(const Readings& readings, std::size_t line, const std::vector<ScriptModels>& scripts,
          const std::vector<std::string>& latinLanguages, std::optional<int> lead,
          bool alone = false, double eastAsianWidth = 0) {
    Pick pick, wide, asWide, eastAsianPick;
    float bestScore = -1, bestWide = -1, bestAsWide = -1, bestEastAsian = -1;
    const ScriptModels* latin = find(scripts, Script::latin);
    const LineReading* english = latin ? readings.get(line, latin->probe) : nullptr;
    auto consider = [&](const ScriptModels& s, const ModelSet& models) {
        const LineReading* r = readings.get(line, models);
        if (!r || r->words.empty()) return;
        // Cyrillic words with a Latin ending count as English ends them.
        LineReading withEndings;
        if (s.script == Script::cyrillic && english && models != latin->probe) {
            withEndings = *r;
            joinLatinEndings(withEndings, readings.get(line, ownModel(models)), *english);
            r = &withEndings;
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
        const ScriptModels* as = inScript(*r, s.script) || kanji                    ? &s
                                 : chinese                                          ? chinese
                                 : latin && readsAsScript(Script::latin, r->text()) ? latin
                                                                                    : nullptr;
        if (!as) return;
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

// Takes Chinese words of the other form's reading, in the form's characters, where the form's
// reading has a word without Chinese characters at their place that it reads clearly less
// surely.
void takeFormWords(LineReading& reading, const LineReading& other, bool traditional) {
    for (auto& w : reading.words) {
        if (readsAsScript(Script::hanSimplified, w.text)) continue;
        for (const auto& o : other.words)
            if (samePlace(w, o) && readsAsScript(Script::hanSimplified, o.text) &&
                o.confidence >= w.confidence + kLatinWordLead) {
                w = o;
                w.text = traditional ? inTraditional(o.text) : inSimplified(o.text);
            }
    }
}

// Whether a word ends in an ellipsis where the other reading of it has the same characters up
// to their form and then something else or nothing: the Traditional model reads ellipses badly
// ("取代汪", "另存新檔" where the Simplified one reads "取代…", "另存新档…").
bool ellipsisAlone(const std::string& read, const std::string& misread) {
    const std::u32string r = codePoints(read), m = codePoints(misread);
    if (r.empty() || r.back() != U'…' || m.empty() || m.back() == U'…' || m.size() < r.size() - 1)
        return false;
    const std::u32string text = r.substr(0, r.size() - 1);
    return inSimplified(toUtf8(text)) == inSimplified(toUtf8(m.substr(0, text.size())));
}

// The Traditional Chinese model reads an ellipsis after Chinese characters as dashes, dots or
// colons ("另存新檔---"), as a character or not at all, where the Simplified one reads the
// ellipsis: a word that ends so after a Chinese character ends in an ellipsis where the other
// reading has a word at its place that ends in one, and so does a word that has the other's
// characters before its ellipsis up to their form and then another or none.
void takeEllipses(LineReading& reading, const LineReading& other) {
    static const std::u32string dashes = U"-.:~一";
    for (auto& w : reading.words) {
        const std::u32string cps = codePoints(w.text);
        std::size_t end = cps.size();
        while (end > 0 && dashes.find(cps[end - 1]) != std::u32string::npos) --end;
        if (end != cps.size() && end > 0 && writingOf(cps[end - 1]) == Writing::han) {
            const bool ellipsis =
                std::any_of(other.words.begin(), other.words.end(), [&](const WordReading& o) {
                    const std::u32string oc = codePoints(o.text);
                    return samePlace(w, o) && !oc.empty() && oc.back() == U'…';
                });
            if (ellipsis) w.text = toUtf8(cps.substr(0, end) + U"…");
            continue;
        }
        const auto misread = std::find_if(
            other.words.begin(), other.words.end(),
            [&](const WordReading& o) { return samePlace(w, o) && ellipsisAlone(o.text, w.text); });
        if (misread != other.words.end())
            w.text = toUtf8(cps.substr(0, codePoints(misread->text).size() - 1) + U"…");
    }
}

bool hasForeignWord(const LineReading& r, Script script) {
    return std::any_of(r.words.begin(), r.words.end(),
                       [&](const WordReading& w) { return !ownWord(w, script); });
}

// Whether the script's own model alone may better a reading of its models with English beside
// them: it replaces only foreign words read less than surely, or in Arabic any foreign word (see
// takeOwnWords), and where every word reads surely its numbers and file-name endings are no
// surer either.
bool ownModelMayAdd(const LineReading& r, Script script) {
    return r.worstWord() < kLatinWordSure ||
           (script == Script::arabic && hasForeignWord(r, script));
}

// How much surer the Simplified model reads a line's Chinese words than the Traditional one
// (negative: less sure), over the words the two read as different characters, weighted by
// their length, where they differ by more than noise. Words both read alike (Latin ones, characters
// of both forms) say nothing of the form, a word one model read as Latin is that model's
// failure, not the form's, and so is an ellipsis the Traditional model misread.
float formLead(const LineReading& simplified, const LineReading& traditional) {
    auto han = [](const std::string& text) {
        int n = 0;
        for (char32_t c : codePoints(text)) n += writingOf(c) == Writing::han;
        return n;
    };
    float lead = 0;
    for (const auto& s : simplified.words) {
        const int length = han(s.text);
        if (length == 0) continue;
        for (const auto& t : traditional.words)
            if (samePlace(s, t) && t.text != s.text && han(t.text) > 0 &&
                std::abs(s.confidence - t.confidence) > kFormNoise &&
                !ellipsisAlone(s.text, t.text))
                lead += (s.confidence - t.confidence) * static_cast<float>(length);
    }
    return lead;
}

// Whether a character is of the script's own letters.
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

// Whether the script's own letters make up most of the reading's letters, a Chinese, Japanese
// or Korean character counting as two Latin letters (it is about as wide).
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

// Whether a word of the reading holds both the script's letters and Latin ones.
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

// Splits a word the script's models read as one where English reads a sure Latin word at one
// end of it and a word of its own beside that, inside it: a Latin word written against the
// script's letters ("Google계정으로" read as "(6008!6계정으로") is the Latin word and the letters.
// A Korean word whose Latin part already reads as English's is left whole (Korean writes
// "PDF로"); in Chinese and Japanese, English's word break is the space the models left out
// ("更新Android").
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

// Takes Latin words from the English reading where they sit at the place of a word the
// script's models read clearly worse and did not read in their own script, or read as letters
// of their own that look like Latin ones ("TAR" as "ТАВ").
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

// Takes the surest reading of a number among `others` (the line's readings with every model
// set) where the reading has a number at its place, read less surely or at most
// kCyrillicDigitSlack surer: digits are alike in every script, and the Cyrillic model reads
// some fonts' digits worse than the models beside English do (DejaVu Sans Mono's dotted zero
// as "9").
// Numbers that differ only in their punctuation ("3,2" and "3.2") are left as they are.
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
        for (const LineReading* r : others)
            for (const auto& o : r->words) {
                if (!samePlace(w, o) || hasLetters(o.text)) continue;
                const std::string theirs = digits(o.text);
                if (theirs != own && !theirs.empty() && o.confidence >= kLatinWordSure &&
                    o.confidence + kCyrillicDigitSlack >= w.confidence &&
                    (!surest || o.confidence > surest->confidence))
                    surest = &o;
            }
        if (surest) w = *surest;
    }
}

// Takes words of the script's own model where the reading has a word not in its script at
// that place: one the own model reads clearly surer, or, in Arabic, one it reads surely (its
// model alone reads Latin words as unsure nonsense; the Korean and Chinese ones read some
// Latin words as sure characters). English beside the script's model may also have read one
// word of the script as several foreign ones ("الرابط" as "bol J!"): an own word that spans
// such words, each with its middle inside it and together covering most of it, replaces them
// all on the same terms, measured by the surest of them.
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

// Puts the words of a right-to-left line in reading order from where they stand. Tesseract
// orders them by the direction of what it read, so a word misread as Latin and replaced
// later would stand in the wrong place: right-to-left words from right to left, runs of
// left-to-right words (Latin, numbers) inside them left to right, as the bidirectional
// algorithm's reordering of two levels (its own inverse) has it.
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

// Whether English reads a sure Latin word over most of the word's columns.
bool sureLatinAt(const WordReading& w, const LineReading& english) {
    return std::any_of(english.words.begin(), english.words.end(), [&](const WordReading& e) {
        const int common = std::min(w.right, e.right) - std::max(w.left, e.left);
        return common * 2 > w.right - w.left && e.confidence >= kLatinWordSure &&
               readsAsScript(Script::latin, e.text);
    });
}

// Whether a word may be a Korean word the models took for foreign nonsense: it holds no
// Hangul, and English does not read a sure Latin word there, or it has no Latin letters either
// (digits and signs where English reads a word: "Zoom" as "20001").
bool maybeMisreadKorean(const WordReading& w, const LineReading& english) {
    int letters = 0;
    for (char32_t c : codePoints(w.text)) {
        if (writingOf(c) == Writing::hangul) return false;
        letters += writingOf(c) == Writing::latin;
    }
    return letters == 0 || !sureLatinAt(w, english);
}

// The probe of a word of a line read on its own.
LineProbe pieceProbe(std::size_t line, const ModelSet& models, const WordReading& w) {
    return {line, models, w.left, w.right};
}

// Whether a word is Hangul only, stops and ellipses aside. Signs beside the Hangul are Latin
// letters the Korean model misread ("PDF로" as "『마로").
bool cleanKorean(const WordReading& w) {
    static const std::u32string stops = U".,…?!:";
    const std::u32string cps = codePoints(w.text);
    return ownWord(w, Script::korean) && std::all_of(cps.begin(), cps.end(), [](char32_t c) {
               return writingOf(c) == Writing::hangul || stops.find(c) != std::u32string::npos;
           });
}

// Whether a reading of a piece is clean Korean words only, read surely.
bool sureKorean(const LineReading& r) {
    return !r.words.empty() && r.confidence() >= kSureWord &&
           std::all_of(r.words.begin(), r.words.end(), cleanKorean);
}

// Whether the reading holds a clean Korean word of two syllables or more, read surely.
bool hasSureKoreanWord(const LineReading& r) {
    return std::any_of(r.words.begin(), r.words.end(), [](const WordReading& w) {
        int syllables = 0;
        for (char32_t c : codePoints(w.text)) syllables += writingOf(c) == Writing::hangul;
        return syllables >= 2 && w.confidence >= kLatinWordSure && cleanKorean(w);
    });
}

// The columns a Hangul syllable takes in the line, from its clean Korean words; 0 without.
int syllableWidth(const LineReading& r) {
    int columns = 0, syllables = 0;
    for (const auto& w : r.words) {
        if (!cleanKorean(w)) continue;
        columns += w.right - w.left;
        for (char32_t c : codePoints(w.text)) syllables += writingOf(c) == Writing::hangul;
    }
    return syllables > 0 ? columns / syllables : 0;
}

// A Latin word with a particle against it ("PDF로", "Chrome에서") that the models read as one
// word of nonsense is read as two pieces: the Latin word by English, the last one or two
// syllables' columns by the Korean model alone.
struct ParticleSplit {
    LineProbe latin;
    LineProbe particle;
};

std::vector<ParticleSplit> particleSplits(std::size_t line, const ModelSet& english,
                                          const ModelSet& korean, const WordReading& w,
                                          int syllable) {
    std::vector<ParticleSplit> splits;
    if (syllable <= 0) return splits;
    for (int k : {1, 2}) {
        const int cut = w.right - k * syllable;
        if (cut - w.left < syllable) break;
        splits.push_back({{line, english, w.left, cut}, {line, korean, cut, w.right}});
    }
    return splits;
}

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

// The Latin word and its particle of the best of a word's particle splits whose pieces read
// surely as one Latin word and one Korean word; nothing without.
std::optional<WordReading> particleWord(const Readings& readings, std::size_t line,
                                        const ModelSet& english, const ModelSet& korean,
                                        const WordReading& w, int syllable) {
    std::optional<WordReading> best;
    for (const auto& p : particleSplits(line, english, korean, w, syllable)) {
        const LineReading* l = readings.get(p.latin);
        const LineReading* k = readings.get(p.particle);
        if (!l || !k || l->words.size() != 1 || k->words.size() != 1 || !sureLatin(*l) ||
            !sureKorean(*k))
            continue;
        const float confidence = std::min(l->confidence(), k->confidence());
        if (!best || confidence > best->confidence)
            best = WordReading{l->text() + k->text(), confidence, w.left, w.right};
    }
    return best;
}

// What a word of a Korean line read on its own is: the Korean model's sure Korean words, else
// English's sure Latin words, the surer where both are sure; nothing where neither is.
const LineReading* wordsReadAlone(const LineReading* korean, const LineReading* english) {
    const bool hangul = korean && sureKorean(*korean);
    const bool latin = english && sureLatin(*english);
    if (hangul && (!latin || korean->confidence() >= english->confidence())) return korean;
    return latin ? english : nullptr;
}

bool isBorderGlyph(const std::string& text) {
    static const std::string bars = "|[](){}!Il1";
    return text.size() == 1 && bars.find(text[0]) != std::string::npos;
}

// Drops lone bars at the crop's left or right edge that stand apart from the line's other
// words: a window border the selection took in (a letter "l" that ends a word stands close).
// A brace or parenthesis that is the line's only word stays: a border reads as a straight
// stroke, and code puts those alone on a line ("{" opening a block at the selection's edge).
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

// Whether the accented reading has a word whose marks the ink shows (see inkShowsMarks), read
// at least fairly surely.
bool readsInkMarks(const LineReading& plain, const LineReading& accented, const LineMarks& marks,
                   bool guessed) {
    for (const auto& a : accented.words)
        for (const auto& w : plain.words)
            if (a.confidence >= kSureWord && inkShowsMarks(w, a, marks, guessed)) return true;
    return false;
}

// With the ink's `marks` known, an accented word whose marks the ink shows is taken too, unless
// the accented model is quite unsure of it.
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

// A word of letters without marks, and at least one letter.
bool unaccentedWord(const std::string& word) {
    return hasLetters(word) && std::all_of(word.begin(), word.end(), [](char c) {
               return static_cast<unsigned char>(c) < 0x80;
           });
}

// Where an accented model's reading of a line is taken, the words it has no advantage on stay
// as English's `plain` reading has them (another script's models beside English mirror brackets):
// numbers and signs (the Turkish model reads "%45" as "9645"), and words of unaccented letters that
// both read as such, differently, where the plain reading is clearly surer and the ink shows no
// mark it left unread ("Speichen" for "Speichern").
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

// Whether the accented reading has a word with marks that it reads surely, at the place of a
// word of the same letters that the plain reading was clearly less sure of.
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

// A word of three Latin letters or more and nothing else.
bool plainLetters(const std::string& word) {
    const std::u32string cps = codePoints(word);
    return cps.size() >= 3 && std::all_of(cps.begin(), cps.end(), [](char32_t c) {
               return writingOf(c) == Writing::latin;
           });
}

// A small i in a file name's ending whose dot the ink does not show is the small l the models
// took for it ("(*.xitx)"): the word's ending takes l's where that accounts for the ink. Only
// where the ink shows the dot of an i or j in another word of the line: in small text a dot
// may run into its letter ("(*.zip)" at 10 px).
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

// The marks of line `i`'s ink; nothing where they are not known.
const LineMarks* marksOf(const CropLines& crop, std::size_t i) {
    return i < crop.marks.size() && crop.marks[i] ? &*crop.marks[i] : nullptr;
}

// The stumps of letters a selection's edge cut off read as rows of horizontal strokes ("-" and
// the Chinese "一") with a few strokes between. A row of plain ASCII dashes or equals signs
// alone is a separator the text itself draws, and stays.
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

bool isSpeck(const LineReading& r) {
    float bestWord = 0;
    std::size_t letters = 0;
    for (const auto& w : r.words) {
        bestWord = std::max(bestWord, w.confidence);
        for (char32_t c : codePoints(w.text)) letters += writingOf(c) != Writing::none;
    }
    return bestWord < kSpeck && letters <= kSpeckLetters;
}

// Whether the ink of one of the `trial` lines shows a dotless i, which English reads as an i: a
// word of unaccented letters alone in English's reading (where it read a mark, the ink's missing
// piece may be the mark's) has i's whose dots the ink does not show, and dotless ones account
// for its marks. Only where the ink shows the dot of an i or j over another
// word of letters of the same line: in small text, and where the marks of a line's ink are not
// all found, a dot may run into its letter. (Beside signs and digits, as in code, the ink above a
// word says too little.)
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

// The accented models that choose a Latin text's language (see the choice below): the one its
// function words name, the ones they name alike; else, where the ink shows a dotless i, the
// languages that write one and any a function word names; else all.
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

// Whether English reads at least half of the line's words surely: it reads accented Latin so,
// all but the words whose marks it misses, and other scripts as mostly unsure nonsense.
bool mostlySure(const LineReading& english) {
    const auto sureWords =
        std::count_if(english.words.begin(), english.words.end(),
                      [](const WordReading& w) { return w.confidence >= kSureWord; });
    return !english.words.empty() &&
           2 * static_cast<std::size_t>(sureWords) >= english.words.size();
}

// Accented Latin that English reads without its marks is doubtful, and other scripts' models
// read it as Latin at best. Where English reads a line of the crop surely in Latin, the least
// sure lines it reads mostly surely in Latin whose ink shows marks its reading lacks (at most
// kTrialLines, as the choice of language below takes them) are read by the accented models that
// choice reads them with, in the round of the other scripts' models: the doubtful ones among
// them are read by other scripts only where no accented model reads them as accented Latin.
struct AccentedFirst {
    std::vector<LineProbe> probes;        // the accented models' readings
    std::vector<std::size_t> candidates;  // doubtful lines those readings may tell are Latin
};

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

// Whether an accented model reads the line as accented Latin: surely, with letters with marks,
// and a mark wherever its ink shows one.
bool readsAsAccentedLatin(const Readings& readings, const CropLines& crop,
                          const std::vector<std::string>& languages, std::size_t line) {
    const LineMarks* ink = marksOf(crop, line);
    return ink && std::any_of(languages.begin(), languages.end(), [&](const std::string& l) {
               const LineReading* r = readings.get(line, l);
               return r && sure(*r, Script::latin) && withoutMarks(r->text()) != r->text() &&
                      !leavesInkUnexplained(*r, *ink);
           });
}

}  // namespace

std::vector<ChosenLine> chooseLines(LineReader& reader, const CropLines& crop,
                                    const RecognitionPlan& plan,
                                    const CancellationToken& cancellation) {
    const std::size_t lines = crop.count;
    const auto& scripts = plan.scripts;
    if (scripts.empty() || lines == 0) return {};
    Readings readings(reader, cancellation);
    const ScriptModels* guess = find(scripts, plan.firstGuess);
    if (!guess) guess = &scripts.front();

    // English reads every line first: it is the cheapest set, the one several workers hold, and
    // most lines are Latin. A line it reads surely in Latin is Latin; the first guess reads the
    // others, and a line that reads surely and mostly in the guess's script is in it (English
    // beside the guess's model reads other scripts' lines as Latin words, which a few sure
    // characters of the guess's script beside them would pass). Only the lines neither reads
    // surely are doubtful; on those the guess's readings are held back (see prefetch) until the
    // choice asks for them as it would after any capture.
    const ScriptModels* latinScript = find(scripts, Script::latin);
    const ScriptModels* first = latinScript ? latinScript : guess;
    std::vector<LineProbe> probes;
    for (std::size_t i = 0; i < lines; ++i) probes.push_back({i, first->probe});
    readings.fetch(probes);
    auto sureLatin = [&](std::size_t i) {
        const LineReading* english = latinScript ? readings.get(i, latinScript->probe) : nullptr;
        return english && sure(*english, Script::latin);
    };
    probes.clear();
    if (guess != first)
        for (std::size_t i = 0; i < lines; ++i)
            if (!sureLatin(i)) probes.push_back({i, guess->probe});
    readings.prefetch(probes);
    std::vector<bool> doubtful(lines, false);
    for (std::size_t i = 0; i < lines; ++i) {
        const LineReading* r =
            guess == first ? readings.get(i, guess->probe) : readings.held({i, guess->probe});
        const bool decides = r && sure(*r, guess->script) && mostlyOwnLetters(*r, guess->script);
        if (decides) readings.fetch({{i, guess->probe}});
        doubtful[i] = !sureLatin(i) && !decides;
    }

    // Every other script on the doubtful lines, each only where it could still win. The
    // Cyrillic models and the East Asian gate read first, on a line that is likely Latin (see
    // kLikelyLatin) with the other scripts' models unlike East Asian ones. A line the Cyrillic
    // models read surely is Cyrillic, as it is where Cyrillic was the first guess. A Chinese model
    // reads Japanese and Korean characters as Chinese ones too, and Latin, Cyrillic and Arabic
    // lines mostly as Latin letters (it has them), a stray character aside: the other East Asian
    // models read only the lines it read with East Asian characters, unless it read them mostly as
    // other letters and the Cyrillic models read them in Cyrillic, and the other scripts' models
    // only those it did not read mostly as East Asian characters. A doubtful line an accented
    // model reads as accented Latin is read by no other script (see accentedFirst).
    const ScriptModels* gate = eastAsianGate(scripts);
    const ScriptModels* cyrillic = find(scripts, Script::cyrillic);
    std::vector<std::size_t> probed;
    auto probeFirst = [&](std::size_t i) {
        probed.push_back(i);
        const LineReading* english = latinScript ? readings.get(i, latinScript->probe) : nullptr;
        const bool likelyLatin = english && english->confidence() >= kLikelyLatin;
        for (const auto& s : scripts)
            if (&s == gate || &s == cyrillic || (likelyLatin && !eastAsian(s.script)))
                probes.push_back({i, s.probe});
    };
    const AccentedFirst accented = accentedFirst(readings, crop, plan, doubtful);
    auto candidate = [&](std::size_t i) {
        return std::find(accented.candidates.begin(), accented.candidates.end(), i) !=
               accented.candidates.end();
    };
    probes = accented.probes;
    for (std::size_t i = 0; i < lines; ++i)
        if (doubtful[i] && !candidate(i)) probeFirst(i);
    readings.fetch(probes);
    probes.clear();
    std::vector<bool> accentedLatin(lines, false);
    for (std::size_t i : accented.candidates) {
        accentedLatin[i] = readsAsAccentedLatin(readings, crop, plan.latinLanguages, i);
        if (accentedLatin[i])
            doubtful[i] = false;
        else
            probeFirst(i);
    }
    readings.fetch(probes);
    std::sort(probed.begin(), probed.end());
    probes.clear();
    const ScriptModels* korean = find(scripts, Script::korean);
    std::vector<std::size_t> maybeKorean;
    for (std::size_t i : probed) {
        const LineReading* c = cyrillic ? readings.get(i, cyrillic->probe) : nullptr;
        const LineReading* g = gate ? readings.get(i, gate->probe) : nullptr;
        const bool otherScripts = !g || !mostlyEastAsian(g->text());
        // A line the Cyrillic models read in Cyrillic with a word read unsurely is read by the
        // Cyrillic model alone meanwhile, as it is below where it stays Cyrillic; not where the
        // Chinese model read it mostly as East Asian characters (the Cyrillic models read
        // Japanese and Korean lines as short Cyrillic nonsense, "ВЫЙТ" for "再試行").
        if (c && inScript(*c, Script::cyrillic) && ownModel(cyrillic->probe) != cyrillic->probe &&
            ownModelMayAdd(*c, Script::cyrillic) && otherScripts)
            probes.push_back({i, ownModel(cyrillic->probe)});
        if (c && sure(*c, Script::cyrillic)) continue;
        const bool eastAsianLine = !g || (hasEastAsianCharacters(g->text()) &&
                                          !(otherScripts && c && inScript(*c, Script::cyrillic)));
        if (eastAsianLine) maybeKorean.push_back(i);
        for (const auto& s : scripts) {
            if (&s == gate || &s == cyrillic || &s == korean) continue;
            if (eastAsian(s.script) ? eastAsianLine : otherScripts) probes.push_back({i, s.probe});
        }
    }
    readings.fetch(probes);
    // The Korean models read last, only the East Asian lines no other East Asian model read
    // surely in its own script: they read Chinese and Japanese lines slowest of all sets, and
    // a line another East Asian model reads surely is no Korean one.
    auto settledEastAsian = [&](std::size_t i) {
        return std::any_of(scripts.begin(), scripts.end(), [&](const auto& s) {
            const LineReading* r = eastAsian(s.script) ? readings.get(i, s.probe) : nullptr;
            return r && sure(*r, s.script);
        });
    };
    probes.clear();
    if (korean)
        for (std::size_t i : maybeKorean)
            if (!settledEastAsian(i)) probes.push_back({i, korean->probe});
    readings.fetch(probes);
    // A line the Chinese model read mostly as East Asian characters was left to the East Asian
    // sets only to save work: where none of them reads it surely, the other scripts' sets read
    // it too (the Chinese model reads some Arabic lines as unsure Chinese characters).
    probes.clear();
    for (std::size_t i : probed) {
        const LineReading* g = gate ? readings.get(i, gate->probe) : nullptr;
        if (!g || !mostlyEastAsian(g->text()) || settledEastAsian(i)) continue;
        for (const auto& s : scripts)
            if (!eastAsian(s.script)) probes.push_back({i, s.probe});
    }
    readings.fetch(probes);
    // English reads some small East Asian words surely as Latin letters or digits as wide as the
    // crop's East Asian characters ("导入 CSV…" as "SA CSV…"), where no Latin word beside them
    // tells their letters too wide: such a line is doubtful after all, and the East Asian
    // models read it: the East Asian gate (which reads every East Asian script's characters as
    // its own) and those of the East Asian scripts that read a line of the crop surely, else all
    // (the Korean set reads Chinese and Japanese lines slowest of all).
    const double eastAsianWidth = eastAsianColumns(readings, lines, scripts);
    if (eastAsianWidth > 0) {
        auto readsSurely = [&](const ScriptModels& s) {
            for (std::size_t i = 0; i < lines; ++i)
                if (const LineReading* r = readings.get(i, s.probe); r && sure(*r, s.script))
                    return true;
            return false;
        };
        std::vector<const ScriptModels*> readers, all;
        for (const auto& s : scripts) {
            if (!eastAsian(s.script)) continue;
            all.push_back(&s);
            if (readsSurely(s)) readers.push_back(&s);
        }
        if (readers.empty()) readers = all;
        if (gate && std::find(readers.begin(), readers.end(), gate) == readers.end())
            readers.push_back(gate);
        probes.clear();
        for (std::size_t i = 0; i < lines; ++i) {
            const LineReading* english =
                latinScript ? readings.get(i, latinScript->probe) : nullptr;
            if (doubtful[i] || accentedLatin[i] || !english ||
                !hasWideLatinWord(*english, eastAsianWidth))
                continue;
            doubtful[i] = true;
            for (const ScriptModels* s : readers) probes.push_back({i, s->probe});
        }
        readings.fetch(probes);
    }
    if (cancellation.cancelled()) return {};

    // Each line's best reading, then again with the lead of the script most lines chose. The
    // accented models' readings count only once a language is chosen for the Latin lines (below).
    std::vector<Pick> picks(lines);
    std::map<int, int> votes;
    for (std::size_t i = 0; i < lines; ++i) {
        // A line read as accented Latin is English's reading until its language is chosen.
        picks[i] = accentedLatin[i]
                       ? Pick{latinScript, *readings.get(i, latinScript->probe), latinScript->probe}
                       : best(readings, i, scripts, {}, std::nullopt, false, eastAsianWidth);
        if (picks[i].valid()) ++votes[family(picks[i].script->script)];
    }
    std::optional<int> majority;
    int most = 1;  // a script one line chose is no majority
    // On a tie, another script before Latin: its models read Latin lines as Latin too; and
    // Japanese before Chinese: Japanese writes lines of Chinese characters alone, Chinese no kana.
    for (const auto& [f, n] : votes)
        if (n > most ||
            (n == most && majority &&
             (*majority == family(Script::latin) ||
              (*majority == family(Script::hanSimplified) && f == family(Script::japanese)))))
            most = n, majority = f;
    // English reads some Cyrillic words surely as Latin ones ("итого" as "utoro"), and some
    // small Chinese words as Latin letters no wider than real ones ("用户 ID" as "FAP ID"): where
    // most lines are Cyrillic or Chinese, the lines that came out as Latin without a reading of
    // that script's models get one and are chosen again with the others.
    const ScriptModels* majorityModels = !majority                               ? nullptr
                                         : *majority == family(Script::cyrillic) ? cyrillic
                                         : *majority == family(Script::hanSimplified)
                                             ? chineseScript(scripts)
                                             : nullptr;
    if (majorityModels) {
        probes.clear();
        for (std::size_t i = 0; i < lines; ++i)
            if (picks[i].valid() && picks[i].script->script == Script::latin &&
                !readings.get(i, majorityModels->probe)) {
                probes.push_back({i, majorityModels->probe});
                doubtful[i] = true;
            }
        readings.fetch(probes);
    }
    // The gate reads some small East Asian lines as Latin letters or signs ("업데이트" as "ER"),
    // so the other East Asian models never read them, and a line may be read surely as another
    // East Asian script's nonsense ("글자 크기" as "言介ヨフ|"): where most lines are Japanese or
    // Korean, the doubtful lines get a reading of that script's models where they lack one, and
    // where most are Korean so do the lines another script unlike Latin won, with the Korean
    // model alone beside it (see the Korean lines below). Where most are Japanese, the lines of
    // Chinese characters a Chinese model read surely are chosen again with the others (Japanese
    // writes "新規作成" in its own forms, which the Chinese forms would change).
    const bool mostlyKorean = korean && majority && *majority == family(Script::korean);
    const bool mostlyJapanese = majority && *majority == family(Script::japanese);
    if (mostlyKorean || mostlyJapanese) {
        probes.clear();
        for (std::size_t i = 0; i < lines; ++i) {
            const bool otherScript = picks[i].valid() &&
                                     family(picks[i].script->script) != *majority &&
                                     unlikeLatin(picks[i].script->script);
            const bool chinese = picks[i].valid() && isHan(picks[i].script->script);
            if (mostlyJapanese && chinese) doubtful[i] = true;
            if (!doubtful[i] && !(mostlyKorean && otherScript)) continue;
            for (const auto& s : scripts) {
                if (family(s.script) != *majority) continue;
                probes.push_back({i, s.probe});
                if (mostlyKorean && otherScript) probes.push_back({i, ownModel(s.probe)});
            }
        }
        readings.fetch(probes);
    }
    // Where most lines are Chinese, a doubtful line the gate read as signs alone may hold
    // characters too small for it: the Japanese model, whose reading of Chinese characters
    // counts as Chinese there (see best), reads it.
    const ScriptModels* japanese = find(scripts, Script::japanese);
    if (majority && *majority == family(Script::hanSimplified) && gate && japanese) {
        probes.clear();
        for (std::size_t i = 0; i < lines; ++i) {
            const LineReading* g = readings.get(i, gate->probe);
            if (doubtful[i] && g && !hasLetters(g->text())) probes.push_back({i, japanese->probe});
        }
        readings.fetch(probes);
    }
    if (majority)
        for (std::size_t i = 0; i < lines; ++i)
            if (doubtful[i])
                picks[i] = best(readings, i, scripts, {}, majority, false, eastAsianWidth);

    // Where most lines are Korean, a line the Korean models read with a sure Korean word is
    // Korean, however unsurely they read the Latin words beside it ("Firefox로 보내기" read as
    // "Firefox@0 보내기@96" lost to Chinese nonsense): its foreign words are read again below.
    // So is a line another script unlike Latin won that the Korean models, with English or alone,
    // read so, or read as clean Korean words only, fairly surely (see sureKorean): at 10-11 px
    // they read few words surely, and the other scripts' models read Korean lines as nonsense.
    if (mostlyKorean)
        for (std::size_t i = 0; i < lines; ++i) {
            if (!picks[i].valid() || picks[i].script == korean ||
                !(doubtful[i] || unlikeLatin(picks[i].script->script)))
                continue;
            for (const ModelSet& m : {korean->probe, ownModel(korean->probe)}) {
                const LineReading* r = readings.get(i, m);
                if (r && inScript(*r, Script::korean) &&
                    (hasSureKoreanWord(*r) || sureKorean(*r))) {
                    picks[i] = {korean, *r, m};
                    break;
                }
            }
        }

    // English beside a script's model reads some lines of that script as Latin nonsense, and
    // the other readings are no better: where most lines are in a script unlike Latin, its
    // own models alone read the lines that came out as unsure Latin.
    std::vector<bool> alone(lines, false);
    if (majority && unlikeLatin(static_cast<Script>(*majority))) {
        probes.clear();
        std::vector<std::size_t> unsure;
        for (std::size_t i = 0; i < lines; ++i) {
            if (!picks[i].valid() || picks[i].script->script != Script::latin ||
                picks[i].reading.worstWord() >= kLatinWordSure)
                continue;
            unsure.push_back(i);
            alone[i] = true;
            for (const auto& s : scripts)
                if (family(s.script) == *majority && ownModel(s.probe) != s.probe)
                    probes.push_back({i, ownModel(s.probe)});
        }
        readings.fetch(probes);
        for (std::size_t i : unsure)
            picks[i] = best(readings, i, scripts, {}, majority, true, eastAsianWidth);
    }

    // A line at the top or bottom edge that no model reads with confidence, or that reads as
    // the strokes of cut letters, was cut by the selection: it is dropped before anything more
    // is spent on it. English reads a whole line of accented words as unsurely, so where the
    // line reads as Latin the accented models (those the other Latin lines' function words name,
    // else all) read it first.
    auto unsureAtEdge = [&](std::size_t i) {
        return i < crop.atEdge.size() && crop.atEdge[i] && picks[i].valid() &&
               (picks[i].reading.confidence() < kCutLine || readsAsCutStrokes(picks[i].reading));
    };
    if (const ScriptModels* latin = find(scripts, Script::latin);
        latin && !plan.latinLanguages.empty()) {
        std::string latinText;
        for (std::size_t i = 0; i < lines; ++i)
            if (picks[i].valid() && picks[i].script->script == Script::latin && !unsureAtEdge(i))
                latinText += picks[i].reading.text() + "\n";
        std::vector<std::string> languages = likelyLatinModels(latinText, plan.latinLanguages);
        if (languages.empty()) languages = plan.latinLanguages;
        probes.clear();
        std::vector<std::size_t> edge;
        for (std::size_t i = 0; i < lines; ++i) {
            if (!unsureAtEdge(i) || picks[i].script->script != Script::latin) continue;
            edge.push_back(i);
            for (const auto& l : languages) probes.push_back({i, l});
        }
        readings.fetch(probes);
        for (std::size_t i : edge)
            picks[i] =
                best(readings, i, scripts, plan.latinLanguages, majority, alone[i], eastAsianWidth);
    }
    for (std::size_t i = 0; i < lines; ++i)
        if (unsureAtEdge(i)) picks[i] = {};

    // A line another script won narrowly over a Latin reading may be accented Latin that
    // English reads badly: the accented models (those the function words name, else all)
    // have a go at it before the line is given to the other script.
    if (const ScriptModels* latin = find(scripts, Script::latin);
        latin && !plan.latinLanguages.empty()) {
        std::string latinText;
        std::vector<std::size_t> contested;
        for (std::size_t i = 0; i < lines; ++i) {
            if (!picks[i].valid()) continue;
            if (picks[i].script->script == Script::latin) {
                latinText += picks[i].reading.text() + "\n";
                continue;
            }
            // Accented Latin does not read as Chinese, Japanese or Korean characters.
            const Script won = picks[i].script->script;
            if (isHan(won) || won == Script::japanese || won == Script::korean) continue;
            for (const auto& s : scripts) {
                const LineReading* r = readings.get(i, s.probe);
                if (r && readsAsScript(Script::latin, r->text()) &&
                    r->confidence() >= picks[i].reading.confidence() - kLatinContest) {
                    contested.push_back(i);
                    break;
                }
            }
        }
        std::vector<std::string> languages = likelyLatinModels(latinText, plan.latinLanguages);
        if (languages.empty()) languages = plan.latinLanguages;
        probes.clear();
        for (std::size_t i : contested)
            for (const auto& l : languages) probes.push_back({i, l});
        readings.fetch(probes);
        for (std::size_t i : contested)
            picks[i] =
                best(readings, i, scripts, plan.latinLanguages, majority, alone[i], eastAsianWidth);
    }

    // The form of Chinese, for all Chinese lines together. Each model reads the other form's
    // text in its own characters where it knows a look-alike, so its own form in its reading
    // says little; a character of the other form in its reading says the text is in that form.
    // Without such characters, the form that more lines read more surely where the two read
    // different characters wins (see formLead), then the one that reads those more surely over
    // all lines; nothing telling, Simplified.
    const ScriptModels* simplified = find(scripts, Script::hanSimplified);
    const ScriptModels* traditional = find(scripts, Script::hanTraditional);
    if (simplified && traditional) {
        probes.clear();
        for (std::size_t i = 0; i < lines; ++i) {
            if (!picks[i].valid() || !isHan(picks[i].script->script)) continue;
            probes.push_back({i, simplified->probe});
            probes.push_back({i, traditional->probe});
        }
        readings.fetch(probes);
        int simplifiedSeen = 0, traditionalSeen = 0, simplifiedLines = 0, traditionalLines = 0;
        float lead = 0;
        for (std::size_t k = 0; k + 1 < probes.size(); k += 2) {
            const LineReading* s = readings.get(probes[k].line, simplified->probe);
            const LineReading* t = readings.get(probes[k].line, traditional->probe);
            if (!s || !t) continue;
            traditionalSeen += traditionalOnlyCharacters(s->text());
            simplifiedSeen += simplifiedOnlyCharacters(t->text());
            // A line votes by the words the two models read differently, not by Latin words
            // or words one of them read as Latin.
            const float line = formLead(*s, *t);
            simplifiedLines += line > 0;
            traditionalLines += line < 0;
            lead += line;
        }
        // Where nothing tells, Simplified, the form most readers use.
        bool useTraditional = false;
        if (simplifiedSeen != traditionalSeen)
            useTraditional = traditionalSeen > simplifiedSeen;
        else if (simplifiedLines != traditionalLines)
            useTraditional = traditionalLines > simplifiedLines;
        else if (lead != 0)
            useTraditional = lead < 0;
        const ScriptModels* form = useTraditional ? traditional : simplified;
        // A line read by a model alone is read by the form's model alone.
        probes.clear();
        for (std::size_t i = 0; i < lines; ++i)
            if (picks[i].valid() && isHan(picks[i].script->script))
                probes.push_back({i, picks[i].models == ownModel(picks[i].models)
                                         ? ownModel(form->probe)
                                         : form->probe});
        readings.fetch(probes);
        // A reading of the Japanese model counts as the other form's.
        auto ofForm = [&](const Pick& pick) {
            return pick.script == form && ownModel(pick.models) == ownModel(form->probe);
        };
        const ScriptModels* otherForm = useTraditional ? simplified : traditional;
        // A line the form's model does not read in Chinese keeps the other model's reading in
        // the form's characters; ellipses come from the other form's reading (see takeEllipses).
        for (const auto& p : probes) {
            const LineReading* r = readings.get(p.line, p.models);
            Pick& pick = picks[p.line];
            if (r && (readsAsScript(form->script, r->text()) || latinAround(*r, form->script))) {
                Pick other = pick;
                pick = {form, *r, p.models};
                if (!ofForm(other)) takeFormWords(pick.reading, other.reading, useTraditional);
            } else if (!ofForm(pick)) {
                for (auto& w : pick.reading.words)
                    w.text = useTraditional ? inTraditional(w.text) : inSimplified(w.text);
                pick.script = form;
            }
            if (const LineReading* o = readings.get(p.line, otherForm->probe))
                takeEllipses(pick.reading, *o);
        }
    }

    // English beside a script's model sometimes takes a word of that script and reads it as
    // Latin nonsense: a line with a word read unsurely (in Arabic, with a foreign word) is read
    // with the script's own model alone too, and its words replace foreign ones at their place
    // (see takeOwnWords).
    probes.clear();
    for (std::size_t i = 0; i < lines; ++i) {
        if (!picks[i].valid() || picks[i].script->script == Script::latin) continue;
        const ModelSet own = ownModel(picks[i].models);
        if (own != picks[i].models && ownModelMayAdd(picks[i].reading, picks[i].script->script))
            probes.push_back({i, own});
    }
    readings.fetch(probes);
    for (const auto& p : probes)
        if (const LineReading* r = readings.get(p.line, p.models))
            takeOwnWords(picks[p.line].reading, *r, picks[p.line].script->script);

    // Latin words inside other scripts' lines, from the English reading.
    const ScriptModels* latin = find(scripts, Script::latin);
    if (latin) {
        probes.clear();
        for (std::size_t i = 0; i < lines; ++i)
            if (picks[i].valid() && picks[i].script->script != Script::latin &&
                (hasForeignWord(picks[i].reading, picks[i].script->script) ||
                 hasMixedWord(picks[i].reading, picks[i].script->script)))
                probes.push_back({i, latin->probe});
        readings.fetch(probes);
        for (const auto& p : probes)
            if (const LineReading* english = readings.get(p.line, latin->probe)) {
                if (picks[p.line].script->script == Script::cyrillic)
                    joinLatinEndings(picks[p.line].reading,
                                     readings.get(p.line, ownModel(picks[p.line].models)),
                                     *english);
                splitAtLatinWords(picks[p.line].reading, *english, picks[p.line].script->script);
                takeLatinWords(picks[p.line].reading, *english, picks[p.line].script->script);
            }
    }

    // English beside the Korean model takes short Korean words for Latin letters and digits
    // ("커밋" as "AW"), the Korean model alone runs them into the Latin word before them, and
    // some Latin words neither reads ("Dlg" as "016"): each word of a Korean line without Hangul
    // that English does not read surely is read on its own by the Korean model alone and by
    // English (see wordsReadAlone). A word neither reads well alone, or a word of Hangul and
    // signs, may be a Latin word with a particle: it is read in two pieces (see
    // particleSplits). Lines of a capture that is mostly Korean that came out as Latin with such
    // words ("Bluetooth 켜기" as "Bluetooth 87|") are Korean where a Korean word is read there.
    if (korean && latin) {
        const ModelSet own = ownModel(korean->probe);
        const ModelSet& eng = latin->probe;
        std::vector<std::size_t> candidates;
        probes.clear();
        for (std::size_t i = 0; i < lines; ++i) {
            if (!picks[i].valid()) continue;
            const Script s = picks[i].script->script;
            if (s == Script::korean || (s == Script::latin && mostlyKorean)) {
                candidates.push_back(i);
                probes.push_back({i, eng});
            }
        }
        readings.fetch(probes);
        auto alone = [&](std::size_t i, const WordReading& w, const LineReading& english) {
            return maybeMisreadKorean(w, english)
                       ? wordsReadAlone(readings.get(pieceProbe(i, own, w)),
                                        readings.get(pieceProbe(i, eng, w)))
                       : nullptr;
        };
        auto unread = [&](std::size_t i, const WordReading& w, const LineReading& english) {
            return !cleanKorean(w) && !sureLatinAt(w, english) && !alone(i, w, english);
        };
        for (bool split : {false, true}) {
            probes.clear();
            for (std::size_t i : candidates) {
                const LineReading* english = readings.get(i, eng);
                if (!english) continue;
                const int syllable = syllableWidth(picks[i].reading);
                for (const auto& w : picks[i].reading.words) {
                    if (!split && maybeMisreadKorean(w, *english)) {
                        probes.push_back(pieceProbe(i, own, w));
                        probes.push_back(pieceProbe(i, eng, w));
                    } else if (split && unread(i, w, *english)) {
                        for (const auto& p : particleSplits(i, eng, own, w, syllable)) {
                            probes.push_back(p.latin);
                            probes.push_back(p.particle);
                        }
                    }
                }
            }
            readings.fetch(probes);
        }
        for (std::size_t i : candidates) {
            const LineReading* english = readings.get(i, eng);
            if (!english) continue;
            Pick& pick = picks[i];
            const int syllable = syllableWidth(pick.reading);
            std::vector<WordReading> words;
            bool hangul = false;
            for (const auto& w : pick.reading.words) {
                if (const LineReading* a = alone(i, w, *english)) {
                    words.insert(words.end(), a->words.begin(), a->words.end());
                    hangul = hangul || readsAsScript(Script::korean, a->text());
                    continue;
                }
                const std::optional<WordReading> joined =
                    unread(i, w, *english) ? particleWord(readings, i, eng, own, w, syllable)
                                           : std::nullopt;
                words.push_back(joined ? *joined : w);
                hangul = hangul || joined;
            }
            pick.reading.words = std::move(words);
            if (hangul && pick.script->script != Script::korean)
                pick = {korean, pick.reading, korean->probe};
        }
    }

    // Numbers in Cyrillic lines, from the model that reads them surest; in Chinese, Japanese and
    // Korean lines, from English where it reads them surely: the East Asian models read a small
    // percent sign as digits ("200%" as "20006", "100%" as "10096"), each as surely as the others.
    for (std::size_t i = 0; i < lines; ++i) {
        if (!picks[i].valid()) continue;
        const Script s = picks[i].script->script;
        std::vector<const LineReading*> others;
        if (s == Script::cyrillic) {
            for (const auto& o : scripts)
                for (const ModelSet& m : {o.probe, ownModel(o.probe)})
                    if (const LineReading* r = readings.get(i, m)) others.push_back(r);
        } else if (eastAsian(s) && latin) {
            if (const LineReading* r = readings.get(i, latin->probe)) others.push_back(r);
        }
        takeSurerNumbers(picks[i].reading, others);
    }

    for (auto& p : picks)
        if (p.valid() && p.script->script == Script::arabic) inReadingOrder(p.reading);

    // The accented Latin language: named by function words, else tried on the most doubtful
    // Latin lines whose ink shows marks their readings lack. Where every line's reading accounts
    // for its marks, no accented model can add any.
    if (latin && !plan.latinLanguages.empty()) {
        auto unreadMarks = [&](std::size_t i) {
            const LineMarks* ink = marksOf(crop, i);
            return !ink || hasUnreadMarks(picks[i].reading, *ink, picks[i].models == latin->probe);
        };
        // The ink cannot show a mark that touches its letter (small text): a word of letters
        // that English was unsure of may be an accented one too.
        auto unsureWord = [&](std::size_t i) {
            return std::any_of(picks[i].reading.words.begin(), picks[i].reading.words.end(),
                               [](const WordReading& w) {
                                   return w.confidence < kSureWord && plainLetters(w.text);
                               });
        };
        std::vector<std::size_t> latinLines, marked;
        std::string text;
        std::size_t unsure = lines;
        auto lessSure = [&](std::size_t i, std::size_t than) {
            return than == lines || picks[i].reading.worstWord() < picks[than].reading.worstWord();
        };
        for (std::size_t i = 0; i < lines; ++i) {
            if (!picks[i].valid() || picks[i].script->script != Script::latin) continue;
            latinLines.push_back(i);
            text += picks[i].reading.text() + "\n";
            if (unreadMarks(i)) marked.push_back(i);
            if (unsureWord(i) && lessSure(i, unsure)) unsure = i;
        }
        std::stable_sort(marked.begin(), marked.end(),
                         [&](std::size_t a, std::size_t b) { return lessSure(a, b); });
        if (marked.size() > kTrialLines) marked.resize(kTrialLines);
        std::vector<std::size_t> trial = marked;
        if (trial.empty() && unsure < lines) trial.push_back(unsure);
        // How many of `over` a language's readings leave marks of the ink unexplained on.
        auto contradicted = [&](const std::string& l, const std::vector<std::size_t>& over) {
            int n = 0;
            for (std::size_t i : over) {
                const LineReading* r = readings.get(i, l);
                n += r && marksOf(crop, i) && leavesInkUnexplained(*r, *marksOf(crop, i));
            }
            return n;
        };
        std::optional<std::string> language;
        const LatinHint hint = leadingLatinModels(text, plan.latinLanguages);
        const auto& hinted = hint.models;
        if (hinted.size() == 1 && hint.hits >= kTellingHits) {
            language = hinted.front();
        } else if (hinted.size() > 1 && !trial.empty()) {
            // Languages that share their function words ("para", "de") read every Latin line;
            // the one whose readings leave marks of the ink unexplained on the fewest lines wins,
            // then the one that reads them most confidently.
            probes.clear();
            for (const auto& l : hinted)
                for (std::size_t i : latinLines) probes.push_back({i, l});
            readings.fetch(probes);
            std::pair<int, float> bestRank;
            for (const auto& l : hinted) {
                float sum = 0;
                for (std::size_t i : latinLines)
                    if (const LineReading* r = readings.get(i, l)) sum += r->confidence();
                const std::pair<int, float> rank{-contradicted(l, latinLines), sum};
                if (!language || rank > bestRank) {
                    bestRank = rank;
                    language = l;
                }
            }
        } else if (!trial.empty()) {
            // English reads accented words without their accents, often confidently: the
            // accented models have a go at the least sure lines. One function word alone ("al"
            // is Spanish, and a Turkish word too) names the language only when no model reads
            // those lines better.
            const std::vector<std::string> tried = accentCandidates(
                text, plan.latinLanguages, inkShowsDotlessI(readings, crop, latin->probe, trial));
            probes.clear();
            for (const auto& l : tried)
                for (std::size_t i : trial) probes.push_back({i, l});
            readings.fetch(probes);
            // A model may win that reads a trial line more confidently, or that reads one of its
            // words with marks surely where English was unsure of that word without them, or
            // whose marks the ink shows where English's word lacks them. So does one whose
            // reading accounts for the marks the line's ink shows and English's did not, about as
            // confidently. Of those, the one that leaves marks of the ink unexplained on the fewest
            // trial lines wins ("Yakınlastırmayı" leaves the cedilla under its s), then the one
            // that reads the most trial lines best (one word a model reads badly, a file name's
            // ending, says little of the language), then the one that reads them most
            // confidently. The language a function word named leads the others by kAccentLead.
            auto score = [&](const std::string& l, std::size_t i) -> std::optional<float> {
                const LineReading* r = readings.get(i, l);
                if (!r || !readsAsScript(Script::latin, r->text())) return std::nullopt;
                const bool named = std::find(hinted.begin(), hinted.end(), l) != hinted.end();
                return r->confidence() + (named ? kAccentLead : 0);
            };
            std::map<std::string, int> wins;
            for (std::size_t i : trial) {
                std::optional<std::string> top;
                float topScore = -1;
                for (const auto& l : tried)
                    if (const auto sc = score(l, i); sc && *sc > topScore) topScore = *sc, top = l;
                if (top) ++wins[*top];
            }
            std::tuple<int, int, float> bestRank;
            for (const auto& l : tried) {
                bool better = false;
                float sum = 0;
                for (std::size_t i : trial) {
                    const std::optional<float> sc = score(l, i);
                    if (!sc) continue;
                    sum += *sc;
                    const LineReading* r = readings.get(i, l);
                    const LineReading& plain = picks[i].reading;
                    const LineMarks* ink = marksOf(crop, i);
                    const bool guessed = picks[i].models == latin->probe;
                    better = better || r->confidence() > plain.confidence() + kAccentLead ||
                             (ink && !hasUnreadMarks(*r, *ink, false) &&
                              r->confidence() >= plain.confidence() - kAccentSlack) ||
                             readsMarksSurer(plain, *r) ||
                             (ink && readsInkMarks(plain, *r, *ink, guessed));
                }
                const std::tuple<int, int, float> rank{-contradicted(l, trial), wins[l], sum};
                if (better && (!language || rank > bestRank)) {
                    bestRank = rank;
                    language = l;
                }
            }
            if (!language && !hinted.empty()) language = hinted.front();
        }
        if (language) {
            probes.clear();
            for (std::size_t i : latinLines) probes.push_back({i, *language});
            readings.fetch(probes);
            for (std::size_t i : latinLines) {
                const LineReading* r = readings.get(i, *language);
                if (!r || !readsAsScript(Script::latin, r->text())) continue;
                if (r->confidence() >= picks[i].reading.confidence() - kAccentSlack) {
                    LineReading accented = *r;
                    if (const LineReading* english = readings.get(i, latin->probe))
                        keepPlainWords(accented, *english, marksOf(crop, i));
                    picks[i] = {latin, std::move(accented), *language};
                } else {
                    takeAccents(picks[i].reading, *r, marksOf(crop, i),
                                picks[i].models == latin->probe);
                }
            }
            // Where most lines are Latin, a line the Cyrillic or Arabic models won may be
            // accented Latin that English read too badly to contest it ("hinzufügen" as
            // "Птхи деп", "yapısı" as Arabic letters and digits): the language reads it too,
            // and it is chosen again with the Latin lines' lead.
            if (majority && *majority == family(Script::latin)) {
                probes.clear();
                for (std::size_t i = 0; i < lines; ++i)
                    if (picks[i].valid() && (picks[i].script->script == Script::cyrillic ||
                                             picks[i].script->script == Script::arabic))
                        probes.push_back({i, *language});
                readings.fetch(probes);
                for (const auto& p : probes) {
                    Pick again = best(readings, p.line, scripts, plan.latinLanguages, majority,
                                      alone[p.line], eastAsianWidth);
                    if (again.valid() && again.script->script == Script::latin)
                        picks[p.line] = std::move(again);
                }
            }
        }
    }
    if (cancellation.cancelled()) return {};

    std::vector<ChosenLine> out;
    for (std::size_t i = 0; i < lines; ++i) {
        Pick& p = picks[i];
        if (!p.valid()) continue;
        dropBorders(p.reading, crop.width);
        for (auto& w : p.reading.words) w.text = withSmallEnding(w.text);
        if (const LineMarks* ink = marksOf(crop, i)) undottedEndings(p.reading, *ink);
        if (p.reading.words.empty() || isSpeck(p.reading)) continue;
        std::string text = p.reading.text();
        if (text.empty()) continue;
        out.push_back({std::move(text), p.script->script, p.models, p.reading.confidence()});
    }
    return out;
}

Script mainScript(const std::vector<ChosenLine>& lines) {
    std::map<Script, int> votes;
    for (const auto& l : lines) ++votes[l.script];
    Script main = Script::latin;
    int most = 0;
    for (const auto& [s, n] : votes)
        if (n > most) most = n, main = s;
    return main;
}

}  // namespace quillet
