#include "recognition/line_choice.h"

#include <algorithm>
#include <map>
#include <optional>
#include <tuple>

#include "recognition/accented_latin.h"
#include "recognition/best_reading.h"
#include "recognition/chinese_form.h"
#include "recognition/edge_cleanup.h"
#include "recognition/korean_words.h"
#include "recognition/latin_language_hint.h"
#include "recognition/reading_rounds.h"
#include "recognition/script_of_reading.h"
#include "recognition/taken_words.h"
#include "recognition/text_script.h"
#include "recognition/unread_marks.h"
#include "recognition/word_forms.h"

namespace quillet {

using namespace choice;

namespace {

// Confidences are Tesseract's, 0..100.
// A doubtful line English reads at least this confidently is most likely Latin: the other
// scripts' models read it at once, as a sure reading of another script would spare little.
constexpr float kLikelyLatin = 60;

// A Latin reading this close to the winning reading of another script makes the line
// contested.
constexpr float kLatinContest = 20;

// Hiragana of a Japanese reading that make a line Japanese where most lines are.
constexpr int kHiragana = 2;

// A line the crop's edge may have cut that no model reads this well was cut.
constexpr float kCutLine = 70;

// The choice for one crop: the readings asked for so far, the lines each round found doubtful
// and each line's pick, changed by the stages in the order run() calls them.
class LineChoice {
  public:
    LineChoice(LineReader& reader, const CropLines& crop, const RecognitionPlan& plan,
               const CancellationToken& cancellation)
        : crop(crop),
          plan(plan),
          cancellation(cancellation),
          lines(crop.count),
          scripts(plan.scripts),
          readings(reader, cancellation),
          guess(find(scripts, plan.firstGuess) ? find(scripts, plan.firstGuess) : &scripts.front()),
          latin(find(scripts, Script::latin)),
          gate(eastAsianGate(scripts)),
          cyrillic(find(scripts, Script::cyrillic)),
          korean(find(scripts, Script::korean)),
          japanese(find(scripts, Script::japanese)),
          doubtful(lines, false),
          accentedLatin(lines, false),
          alone(lines, false),
          picks(lines) {}

    std::vector<ChosenLine> run() {
        readFirstGuess();
        readOtherScripts();
        readWideLatinLines();
        if (cancellation.cancelled()) return {};
        pickLines();
        readMajorityScript();
        keepKoreanLines();
        keepJapaneseLines();
        readUnsureLatinAlone();
        dropCutLines();
        readContestedLines();
        chooseChineseForm();
        takeOwnModelWords();
        takeEnglishWords();
        readKoreanWords();
        takeNumbers();
        chooseLatinLanguage();
        takeLatinSigns();
        if (cancellation.cancelled()) return {};
        return delivered();
    }

  private:
    // English, then the first guess: the lines neither reads surely are doubtful.
    void readFirstGuess();
    // Every other script on the doubtful lines, each only where it could still win.
    void readOtherScripts();
    // The East Asian models on lines English read with Latin letters as wide as the crop's East
    // Asian characters.
    void readWideLatinLines();
    // Each line's best reading, and the script most lines chose.
    void pickLines();
    // The majority script's models on the lines that lack their reading, and the doubtful lines
    // chosen again with its lead.
    void readMajorityScript();
    // The lines the Korean models read with sure Korean words where most lines are Korean or
    // another East Asian script read nonsense.
    void keepKoreanLines();
    // Where most lines are Japanese, the lines a Chinese model won that the Japanese one read
    // with hiragana or as the same characters.
    void keepJapaneseLines();
    // Where most lines are in a script unlike Latin, its own models alone on unsure Latin lines.
    void readUnsureLatinAlone();
    // Lines the selection's edge cut, left out.
    void dropCutLines();
    // The accented models on lines another script won narrowly over a Latin reading.
    void readContestedLines();
    // The form of Chinese, for all Chinese lines together.
    void chooseChineseForm();
    // Words of the script's own model alone in other scripts' lines.
    void takeOwnModelWords();
    // Latin words in other scripts' lines, from English.
    void takeEnglishWords();
    // Words of Korean lines read again on their own or in two pieces.
    void readKoreanWords();
    // Numbers from the surest reading; right-to-left lines in reading order.
    void takeNumbers();
    // The accented Latin language of the Latin lines, and their readings in it.
    void chooseLatinLanguage();
    // Numbers and signs of the Latin lines another script's models read, from the surest reading.
    void takeLatinSigns();
    // The language that chooseLatinLanguage reads the Latin lines (`latinLines`, filled in) in.
    std::optional<std::string> latinLanguage(std::vector<std::size_t>& latinLines);
    // The language each Latin line is read in: its own where its readings name one against the
    // crop's `language` (see ownLanguage), else the crop's.
    std::map<std::size_t, std::string> lineLanguages(const std::string& language,
                                                     const std::vector<std::size_t>& latinLines);
    // The Latin lines read in their languages, each reading taken where about as sure as the
    // pick, else its accents; where most lines are Latin, the lines Cyrillic or Arabic won are
    // read in the crop's `language` too.
    void readInLanguages(const std::string& language,
                         const std::map<std::size_t, std::string>& languages,
                         const std::vector<std::size_t>& latinLines);
    // The chosen lines, cleaned of borders and specks.
    std::vector<ChosenLine> delivered();

    const CropLines& crop;
    const RecognitionPlan& plan;
    const CancellationToken& cancellation;
    const std::size_t lines;
    const std::vector<ScriptModels>& scripts;
    Readings readings;
    const ScriptModels* const guess;
    const ScriptModels* const latin;
    const ScriptModels* const gate;
    const ScriptModels* const cyrillic;
    const ScriptModels* const korean;
    const ScriptModels* const japanese;
    std::vector<bool> doubtful;
    // Lines an accented model read as accented Latin before the other scripts (see accentedFirst).
    std::vector<bool> accentedLatin;
    // Lines read by the majority script's own models alone (see readUnsureLatinAlone).
    std::vector<bool> alone;
    // The columns an East Asian character takes in the crop (see eastAsianColumns).
    double eastAsianWidth = 0;
    std::vector<Pick> picks;
    // The script family most lines chose, if any.
    std::optional<int> majority;
    // Whether most lines are Korean (the plan having Korean models).
    bool mostlyKorean = false;
};

void LineChoice::readFirstGuess() {
    // English reads every line first: it is the cheapest set, the one several workers hold, and
    // most lines are Latin. A line it reads surely in Latin is Latin; the first guess reads the
    // others, and a line that reads surely and mostly in the guess's script is in it (English
    // beside the guess's model reads other scripts' lines as Latin words, which a few sure
    // characters of the guess's script beside them would pass). Only the lines neither reads
    // surely are doubtful; on those the guess's readings are held back (see prefetch) until the
    // choice asks for them as it would after any capture. Where English reads a line of the crop
    // surely in Latin, the guess does not read the lines English reads mostly surely in Latin
    // (accented Latin, whose marks it misses): the choice asks other scripts' models for them
    // only where no accented model reads them as accented Latin (see accentedFirst), so after a
    // capture in another script a Latin crop waited a round for readings that hardly ever count.
    const ScriptModels* first = latin ? latin : guess;
    std::vector<LineProbe> probes;
    for (std::size_t i = 0; i < lines; ++i) probes.push_back({i, first->probe});
    readings.fetch(probes);
    auto sureLatin = [&](std::size_t i) {
        const LineReading* english = latin ? readings.get(i, latin->probe) : nullptr;
        return english && sure(*english, Script::latin);
    };
    probes.clear();
    bool latinCrop = false;
    for (std::size_t i = 0; i < lines; ++i) latinCrop = latinCrop || sureLatin(i);
    auto likelyLatin = [&](std::size_t i) {
        const LineReading* english = latin ? readings.get(i, latin->probe) : nullptr;
        return latinCrop && english && readsAsScript(Script::latin, english->text()) &&
               mostlySure(*english);
    };
    if (guess != first)
        for (std::size_t i = 0; i < lines; ++i)
            if (!sureLatin(i) && !likelyLatin(i)) probes.push_back({i, guess->probe});
    readings.prefetch(probes);
    for (std::size_t i = 0; i < lines; ++i) {
        const LineReading* r =
            guess == first ? readings.get(i, guess->probe) : readings.held({i, guess->probe});
        const bool decides = r && sure(*r, guess->script) && mostlyOwnLetters(*r, guess->script);
        if (decides) readings.fetch({{i, guess->probe}});
        doubtful[i] = !sureLatin(i) && !decides;
    }
}

void LineChoice::readOtherScripts() {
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
    std::vector<LineProbe> probes;
    std::vector<std::size_t> probed;
    auto probeFirst = [&](std::size_t i) {
        probed.push_back(i);
        const LineReading* english = latin ? readings.get(i, latin->probe) : nullptr;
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
        // The Chinese model reads some small Hangul lines as digits and signs alone ("한국어" as
        // "0"): the Korean models read those too.
        if (eastAsianLine || (g && !hasLetters(g->text()))) maybeKorean.push_back(i);
        for (const auto& s : scripts) {
            if (&s == gate || &s == cyrillic || &s == korean) continue;
            if (eastAsian(s.script) ? eastAsianLine : otherScripts) probes.push_back({i, s.probe});
        }
    }
    readings.fetch(probes);
    // The Korean models read last, only the East Asian lines no other East Asian model read
    // surely in its own script: they read Chinese and Japanese lines slowest of all sets, and
    // a line another East Asian model reads surely is no Korean one (a sure reading without
    // letters says nothing of the line's script).
    auto settledEastAsian = [&](std::size_t i) {
        return std::any_of(scripts.begin(), scripts.end(), [&](const auto& s) {
            const LineReading* r = eastAsian(s.script) ? readings.get(i, s.probe) : nullptr;
            return r && sure(*r, s.script) && hasLetters(r->text());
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
}

void LineChoice::readWideLatinLines() {
    // English reads some small East Asian words surely as Latin letters or digits as wide as the
    // crop's East Asian characters ("导入 CSV…" as "SA CSV…"), where no Latin word beside them
    // tells their letters too wide: such a line is doubtful after all, and the East Asian
    // models read it: the East Asian gate (which reads every East Asian script's characters as
    // its own) and those of the East Asian scripts that read a line of the crop surely, else all
    // (the Korean set reads Chinese and Japanese lines slowest of all).
    eastAsianWidth = eastAsianColumns(readings, lines, scripts);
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
        std::vector<LineProbe> probes;
        for (std::size_t i = 0; i < lines; ++i) {
            const LineReading* english = latin ? readings.get(i, latin->probe) : nullptr;
            if (doubtful[i] || accentedLatin[i] || !english ||
                !hasWideLatinWord(*english, eastAsianWidth))
                continue;
            doubtful[i] = true;
            for (const ScriptModels* s : readers) probes.push_back({i, s->probe});
        }
        readings.fetch(probes);
    }
}

void LineChoice::pickLines() {
    // Each line's best reading, then again with the lead of the script most lines chose. The
    // accented models' readings count only once a language is chosen for the Latin lines (see
    // chooseLatinLanguage).
    std::map<int, int> votes;
    for (std::size_t i = 0; i < lines; ++i) {
        // A line read as accented Latin is English's reading until its language is chosen.
        picks[i] = accentedLatin[i]
                       ? Pick{latin, *readings.get(i, latin->probe), latin->probe}
                       : best(readings, i, scripts, {}, std::nullopt, false, eastAsianWidth);
        if (picks[i].valid()) ++votes[family(picks[i].script->script)];
    }
    int most = 1;  // a script one line chose is no majority
    // On a tie, another script before Latin: its models read Latin lines as Latin too; and
    // Japanese before Chinese: Japanese writes lines of Chinese characters alone, Chinese no kana.
    for (const auto& [f, n] : votes)
        if (n > most ||
            (n == most && majority &&
             (*majority == family(Script::latin) ||
              (*majority == family(Script::hanSimplified) && f == family(Script::japanese)))))
            most = n, majority = f;
}

void LineChoice::readMajorityScript() {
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
        std::vector<LineProbe> probes;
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
    mostlyKorean = korean && majority && *majority == family(Script::korean);
    const bool mostlyJapanese = majority && *majority == family(Script::japanese);
    if (mostlyKorean || mostlyJapanese) {
        std::vector<LineProbe> probes;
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
    if (majority && *majority == family(Script::hanSimplified) && gate && japanese) {
        std::vector<LineProbe> probes;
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
}

void LineChoice::keepKoreanLines() {
    // Where most lines are Korean, a line the Korean models read with a sure Korean word is
    // Korean, however unsurely they read the Latin words beside it ("Firefox로 보내기" read as
    // "Firefox@0 보내기@96" lost to Chinese nonsense): its foreign words are read again below.
    // So is a line another script unlike Latin won that the Korean models, with English or alone,
    // read so, or read as clean Korean words only, fairly surely (see sureKorean): at 10-11 px
    // they read few words surely, and the other scripts' models read Korean lines as nonsense.
    // Where that script's reading is unsure too and the East Asian gate read the line mostly as
    // East Asian characters, the Korean models' clean Korean words win however unsurely read:
    // at 10-14 px they read some syllables unsurely ("편집" at 34) where the Japanese or Arabic
    // model reads them as kana or letters of nonsense ("にに" at 79, "إل" at 74). Whatever most
    // lines are, a line another East Asian script won without a word of East Asian characters
    // read surely is Korean where the Korean models read a sure Korean word in it: the Chinese
    // and Japanese models read Korean lines with Latin words as unsure nonsense beside the Latin
    // word ("Firefox로 보내기" as "Firefox噁 旦山|"), and such nonsense may make most lines.
    if (!korean) return;
    for (std::size_t i = 0; i < lines; ++i) {
        if (!picks[i].valid() || picks[i].script == korean) continue;
        const Script won = picks[i].script->script;
        const bool eastAsianNonsense = eastAsian(won) && !hasSureEastAsianWord(picks[i].reading);
        if (!(mostlyKorean && (doubtful[i] || unlikeLatin(won))) && !eastAsianNonsense) continue;
        const LineReading* g = gate ? readings.get(i, gate->probe) : nullptr;
        const bool unsureOther = unlikeLatin(won) && picks[i].reading.confidence() < kSureLine &&
                                 g && mostlyEastAsian(g->text());
        for (const ModelSet& m : {korean->probe, ownModel(korean->probe)}) {
            const LineReading* r = readings.get(i, m);
            if (r && inScript(*r, Script::korean) &&
                (hasSureKoreanWord(*r) ||
                 (mostlyKorean && (sureKorean(*r) || (unsureOther && cleanKoreanLine(*r)))))) {
                picks[i] = {korean, *r, m};
                break;
            }
        }
    }
}

void LineChoice::keepJapaneseLines() {
    // Chinese writes no kana, and the Chinese models read the kana of some fonts as sure
    // characters of their own ("信頼された認証局" as "信顿立机万认证局" at 85, where the Japanese
    // model read "信頼された認証選" at 61). Hiragana only: katakana look like parts of Chinese
    // characters, and the Japanese model reads some Chinese characters as katakana. A line the
    // Japanese model read as the Chinese one's characters is Japanese too, in its forms
    // ("新規作成", which the Simplified model reads as "新规作成" more surely).
    if (!japanese || !majority || *majority != family(Script::japanese)) return;
    for (std::size_t i = 0; i < lines; ++i) {
        if (!picks[i].valid() || !isHan(picks[i].script->script)) continue;
        const LineReading* r = readings.get(i, japanese->probe);
        if (!r) continue;
        const std::string text = r->text();
        if (hiraganaCount(text) >= kHiragana ||
            (readsAsScript(Script::hanSimplified, text) &&
             inSimplified(text) == inSimplified(picks[i].reading.text())))
            picks[i] = {japanese, *r, japanese->probe};
    }
}

void LineChoice::readUnsureLatinAlone() {
    // English beside a script's model reads some lines of that script as Latin nonsense, and
    // the other readings are no better: where most lines are in a script unlike Latin, its
    // own models alone read the lines that came out as unsure Latin.
    if (majority && unlikeLatin(static_cast<Script>(*majority))) {
        std::vector<LineProbe> probes;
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
}

void LineChoice::dropCutLines() {
    // A line at the top or bottom edge that no model reads with confidence, or that reads as
    // the strokes of cut letters, was cut by the selection: it is dropped before anything more
    // is spent on it. English reads a whole line of accented words as unsurely, so where the
    // line reads as Latin the accented models (those the other Latin lines' function words name,
    // else all) read it first.
    std::vector<LineProbe> probes;
    auto unsureAtEdge = [&](std::size_t i) {
        return i < crop.atEdge.size() && crop.atEdge[i] && picks[i].valid() &&
               (picks[i].reading.confidence() < kCutLine || readsAsCutStrokes(picks[i].reading));
    };
    if (latin && !plan.latinLanguages.empty()) {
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
}

void LineChoice::readContestedLines() {
    // A line another script won narrowly over a Latin reading may be accented Latin that
    // English reads badly: the accented models (those the function words name, else all)
    // have a go at it before the line is given to the other script.
    if (latin && !plan.latinLanguages.empty()) {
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
        std::vector<LineProbe> probes;
        for (std::size_t i : contested)
            for (const auto& l : languages) probes.push_back({i, l});
        readings.fetch(probes);
        for (std::size_t i : contested)
            picks[i] =
                best(readings, i, scripts, plan.latinLanguages, majority, alone[i], eastAsianWidth);
    }
}

void LineChoice::chooseChineseForm() {
    // The form of Chinese, for all Chinese lines together. Each model reads the other form's
    // text in its own characters where it knows a look-alike, so its own form in its reading
    // says little; a character of the other form in its reading says the text is in that form.
    // Without such characters, the lines vote by the confidences of the characters the two read
    // differently (see characterFormLead), then by those of the words they read differently
    // (see formLead): the form more lines favour, then the one their leads favour over all
    // lines; nothing telling, Simplified.
    const ScriptModels* simplified = find(scripts, Script::hanSimplified);
    const ScriptModels* traditional = find(scripts, Script::hanTraditional);
    if (simplified && traditional) {
        std::vector<LineProbe> probes;
        for (std::size_t i = 0; i < lines; ++i) {
            if (!picks[i].valid() || !isHan(picks[i].script->script)) continue;
            probes.push_back({i, simplified->probe});
            probes.push_back({i, traditional->probe});
        }
        readings.fetch(probes);
        int simplifiedSeen = 0, traditionalSeen = 0;
        FormVotes byCharacters, byWords;
        for (std::size_t k = 0; k + 1 < probes.size(); k += 2) {
            const LineReading* s = readings.get(probes[k].line, simplified->probe);
            const LineReading* t = readings.get(probes[k].line, traditional->probe);
            if (!s || !t) continue;
            traditionalSeen += traditionalOnlyCharacters(s->text());
            simplifiedSeen += simplifiedOnlyCharacters(t->text());
            // A line votes by what the two models read differently, not by Latin words or
            // words one of them read as Latin.
            byCharacters.add(characterFormLead(*s, *t).value_or(0));
            byWords.add(formLead(*s, *t));
        }
        // Where nothing tells, Simplified, the form most readers use.
        bool useTraditional = false;
        if (simplifiedSeen != traditionalSeen)
            useTraditional = traditionalSeen > simplifiedSeen;
        else if (byCharacters.favoured() != FormVotes::none)
            useTraditional = byCharacters.favoured() == FormVotes::traditional;
        else
            useTraditional = byWords.favoured() == FormVotes::traditional;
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
}

void LineChoice::takeOwnModelWords() {
    // English beside a script's model sometimes takes a word of that script and reads it as
    // Latin nonsense: a line with a word read unsurely (in Arabic, with a foreign word) is read
    // with the script's own model alone too, and its words replace foreign ones at their place
    // (see takeOwnWords).
    std::vector<LineProbe> probes;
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
}

void LineChoice::takeEnglishWords() {
    // Latin words inside other scripts' lines, from the English reading.
    if (latin) {
        std::vector<LineProbe> probes;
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
}

void LineChoice::readKoreanWords() {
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
        std::vector<LineProbe> probes;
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
}

void LineChoice::takeNumbers() {
    // Numbers in Cyrillic lines, from the model that reads them surest (the Cyrillic model's
    // readings, with English or alone, count as one); in Chinese, Japanese and Korean lines, from
    // English where it reads them surely: the East Asian models read a small percent sign as
    // digits ("200%" as "20006", "100%" as "10096"), each as surely as the others.
    for (std::size_t i = 0; i < lines; ++i) {
        if (!picks[i].valid()) continue;
        const Script s = picks[i].script->script;
        std::vector<const LineReading*> others;
        if (s == Script::cyrillic) {
            for (const auto& o : scripts)
                for (const ModelSet& m : {o.probe, ownModel(o.probe)})
                    if (const LineReading* r = readings.get(i, m);
                        r && ownModel(m) != ownModel(picks[i].models))
                        others.push_back(r);
        } else if (eastAsian(s) && latin) {
            if (const LineReading* r = readings.get(i, latin->probe)) others.push_back(r);
        }
        takeSurerNumbers(picks[i].reading, others);
    }

    for (auto& p : picks)
        if (p.valid() && p.script->script == Script::arabic) inReadingOrder(p.reading);
}

void LineChoice::takeLatinSigns() {
    // Beside English, another script's model reads some signs as its own letters or digits ("$"
    // as "5" beside the Arabic model): where such a reading is a Latin line's, its numbers and
    // signs come from the surest reading of English or the Cyrillic models (those of the scripts
    // unlike Latin mirror brackets and read signs as their digits too). Only once the line's
    // language is chosen, which compares the readings as they were read.
    const auto& languages = plan.latinLanguages;
    for (std::size_t i = 0; i < lines; ++i) {
        Pick& pick = picks[i];
        if (!pick.valid() || pick.script != latin || pick.models == latin->probe ||
            std::find(languages.begin(), languages.end(), pick.models) != languages.end())
            continue;
        std::vector<const LineReading*> others;
        for (const auto& s : scripts)
            if (const LineReading* r = unlikeLatin(s.script) ? nullptr : readings.get(i, s.probe))
                others.push_back(r);
        takeSurerSigns(pick.reading, others);
    }
}

void LineChoice::chooseLatinLanguage() {
    // The accented Latin language: named by function words, else tried on the most doubtful
    // Latin lines whose ink shows marks their readings lack. Where every line's reading accounts
    // for its marks, no accented model can add any.
    if (!latin || plan.latinLanguages.empty()) return;
    std::vector<std::size_t> latinLines;
    if (const std::optional<std::string> language = latinLanguage(latinLines))
        readInLanguages(*language, lineLanguages(*language, latinLines), latinLines);
}

std::optional<std::string> LineChoice::latinLanguage(std::vector<std::size_t>& latinLines) {
    std::vector<LineProbe> probes;
    auto unreadMarks = [&](std::size_t i) {
        const LineMarks* ink = marksOf(crop, i);
        return !ink || hasUnreadMarks(picks[i].reading, *ink, picks[i].models == latin->probe);
    };
    // The ink cannot show a mark that touches its letter (small text): a word of letters
    // that English was unsure of may be an accented one too.
    auto unsureWord = [&](std::size_t i) {
        return std::any_of(
            picks[i].reading.words.begin(), picks[i].reading.words.end(),
            [](const WordReading& w) { return w.confidence < kSureWord && plainLetters(w.text); });
    };
    std::vector<std::size_t> marked;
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
    return language;
}

std::map<std::size_t, std::string> LineChoice::lineLanguages(
    const std::string& language, const std::vector<std::size_t>& latinLines) {
    // A crop's lines may be in several languages (a mail with a quoted reply, a terminal, a list
    // of settings): each line takes the language its own readings name. First the lines the
    // trial read in other languages; then the crop's language reads every Latin line, and with
    // it the languages those lines took and those a line's own function words name, where the
    // crop's are not among them, read the other lines. Last, a line the crop's language reads
    // less surely than English, whose ink shows marks English's reading lacks, has a trial of
    // its own in every language.
    std::map<std::size_t, std::string> own;
    auto choose = [&](std::size_t i) {
        if (auto l = ownLanguage(readings, crop, i, plan.latinLanguages, language, latin->probe))
            own[i] = *l;
    };
    for (std::size_t i : latinLines) choose(i);
    std::vector<std::string> taken;
    for (const auto& [i, l] : own)
        if (std::find(taken.begin(), taken.end(), l) == taken.end()) taken.push_back(l);
    std::vector<LineProbe> probes;
    for (std::size_t i : latinLines) {
        probes.push_back({i, language});
        if (own.count(i)) continue;
        for (const auto& l : taken) probes.push_back({i, l});
        const auto named = namedByLine(readings, i, latin->probe, plan.latinLanguages);
        if (std::find(named.begin(), named.end(), language) == named.end())
            for (const auto& l : named) probes.push_back({i, l});
    }
    readings.fetch(probes);
    std::vector<std::size_t> untried;
    for (std::size_t i : latinLines) {
        if (own.count(i)) continue;
        choose(i);
        const LineReading* r = readings.get(i, language);
        const LineMarks* ink = marksOf(crop, i);
        const bool cropReadingTaken =
            r && readsAsScript(Script::latin, r->text()) &&
            r->confidence() >= picks[i].reading.confidence() - kAccentSlack;
        const bool unread =
            !ink || hasUnreadMarks(picks[i].reading, *ink, picks[i].models == latin->probe);
        if (!own.count(i) && !cropReadingTaken && unread) untried.push_back(i);
    }
    probes.clear();
    for (std::size_t i : untried)
        for (const auto& l : plan.latinLanguages) probes.push_back({i, l});
    readings.fetch(probes);
    for (std::size_t i : untried) choose(i);
    return own;
}

void LineChoice::readInLanguages(const std::string& language,
                                 const std::map<std::size_t, std::string>& languages,
                                 const std::vector<std::size_t>& latinLines) {
    std::vector<LineProbe> probes;
    for (std::size_t i : latinLines) probes.push_back({i, language});
    readings.fetch(probes);
    for (std::size_t i : latinLines) {
        const auto it = languages.find(i);
        const std::string& l = it != languages.end() ? it->second : language;
        const LineReading* r = readings.get(i, l);
        if (!r || !readsAsScript(Script::latin, r->text())) continue;
        if (r->confidence() >= picks[i].reading.confidence() - kAccentSlack) {
            LineReading accented = *r;
            if (const LineReading* english = readings.get(i, latin->probe))
                keepPlainWords(accented, *english, marksOf(crop, i));
            picks[i] = {latin, std::move(accented), l};
        } else {
            takeAccents(picks[i].reading, *r, marksOf(crop, i), picks[i].models == latin->probe);
        }
        std::vector<const LineReading*> others;
        for (const auto& other : plan.latinLanguages)
            if (other != l)
                if (const LineReading* o = readings.get(i, other);
                    o && readsAsScript(Script::latin, o->text()))
                    others.push_back(o);
        takeAgreedForeignMarks(picks[i].reading, l, others);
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
                probes.push_back({i, language});
        readings.fetch(probes);
        for (const auto& p : probes) {
            Pick again = best(readings, p.line, scripts, plan.latinLanguages, majority,
                              alone[p.line], eastAsianWidth);
            if (again.valid() && again.script->script == Script::latin)
                picks[p.line] = std::move(again);
        }
    }
}

std::vector<ChosenLine> LineChoice::delivered() {
    std::vector<ChosenLine> out;
    for (std::size_t i = 0; i < lines; ++i) {
        Pick& p = picks[i];
        if (!p.valid()) continue;
        dropBorders(p.reading, crop.width);
        for (auto& w : p.reading.words) w.text = withSmallEnding(w.text);
        if (const LineMarks* ink = marksOf(crop, i)) undottedEndings(p.reading, *ink);
        if (p.reading.words.empty() || isSpeck(p.reading, eastAsianWidth)) continue;
        std::string text = p.reading.text();
        if (text.empty()) continue;
        out.push_back({std::move(text), p.script->script, p.models, p.reading.confidence()});
    }
    return out;
}

}  // namespace

std::vector<ChosenLine> chooseLines(LineReader& reader, const CropLines& crop,
                                    const RecognitionPlan& plan,
                                    const CancellationToken& cancellation) {
    if (plan.scripts.empty() || crop.count == 0) return {};
    return LineChoice(reader, crop, plan, cancellation).run();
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
