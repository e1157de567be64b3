#pragma once
// Accented Latin: which accented models read which Latin lines, and the words an accented
// reading and English's plain one keep of each other, by their marks and the marks the ink shows.
#include <optional>
#include <string>
#include <vector>

#include "capture/line_marks.h"
#include "recognition/line_choice.h"
#include "recognition/line_reader.h"
#include "recognition/reading_rounds.h"

namespace quillet::choice {

// Function words of one language that name it without a trial.
constexpr int kTellingHits = 2;

// Without function words, an accented model must read the most doubtful Latin line this much
// better than English to be tried on every Latin line.
constexpr float kAccentLead = 3;

// An accented model's reading of a Latin line is kept unless it is this much less confident
// than English's (it reads the accents English cannot).
constexpr float kAccentSlack = 4;

// The least sure Latin lines, at most this many, whose ink shows marks their reading lacks are
// the accented models' trial: one line alone often holds no mark that tells the languages apart.
constexpr std::size_t kTrialLines = 3;

// Whether English reads at least half of the line's words surely: it reads accented Latin so,
// all but the words whose marks it misses, and other scripts as mostly unsure nonsense.
bool mostlySure(const LineReading& english);

// Whether the accented reading has a word whose marks the ink shows (see inkShowsMarks), read
// at least fairly surely.
bool readsInkMarks(const LineReading& plain, const LineReading& accented, const LineMarks& marks,
                   bool guessed);

// With the ink's `marks` known, an accented word whose marks the ink shows is taken too, unless
// the accented model is quite unsure of it.
void takeAccents(LineReading& reading, const LineReading& accented, const LineMarks* marks,
                 bool guessed);

// Where most of the other accented models that read the line, three at least, spell a word of
// `reading` alike, as its letters with a mark the line's `language` does not write, the word is
// in another language than its line (a French "à" in a line read in Spanish, which writes
// "á"): it takes their spelling.
void takeAgreedForeignMarks(LineReading& reading, const std::string& language,
                            const std::vector<const LineReading*>& others);

// Where an accented model's reading of a line is taken, the words it has no advantage on stay
// as English's `plain` reading has them (another script's models beside English mirror brackets):
// numbers and signs (the Turkish model reads "%45" as "9645"), and words of unaccented letters that
// both read as such, differently, where the plain reading is clearly surer and the ink shows no
// mark it left unread ("Speichen" for "Speichern").
void keepPlainWords(LineReading& accented, const LineReading& plain, const LineMarks* marks);

// Whether the accented reading has a word with marks that it reads surely, at the place of a
// word of the same letters that the plain reading was clearly less sure of.
bool readsMarksSurer(const LineReading& plain, const LineReading& accented);

// A word of three Latin letters or more and nothing else.
bool plainLetters(const std::string& word);

// A small i in a file name's ending whose dot the ink does not show is the small l the models
// took for it ("(*.xitx)"): the word's ending takes l's where that accounts for the ink. Only
// where the ink shows the dot of an i or j in another word of the line: in small text a dot
// may run into its letter ("(*.zip)" at 10 px).
void undottedEndings(LineReading& r, const LineMarks& marks);

// The marks of line `i`'s ink; nothing where they are not known.
const LineMarks* marksOf(const CropLines& crop, std::size_t i);

// Whether the ink of one of the `trial` lines shows a dotless i, which English reads as an i: a
// word of unaccented letters alone in English's reading (where it read a mark, the ink's missing
// piece may be the mark's) has i's whose dots the ink does not show, and dotless ones account
// for its marks. Only where the ink shows the dot of an i or j over another
// word of letters of the same line: in small text, and where the marks of a line's ink are not
// all found, a dot may run into its letter. (Beside signs and digits, as in code, the ink above a
// word says too little.)
bool inkShowsDotlessI(const Readings& readings, const CropLines& crop, const ModelSet& english,
                      const std::vector<std::size_t>& trial);

// The accented models that choose a Latin text's language (see LineChoice::latinLanguage): the
// one its function words name, the ones they name alike; else, where the ink shows a dotless i,
// the languages that write one and any a function word names; else all.
std::vector<std::string> accentCandidates(const std::string& latinText,
                                          const std::vector<std::string>& languages, bool dotlessI);

// Accented Latin that English reads without its marks is doubtful, and other scripts' models
// read it as Latin at best. Where English reads a line of the crop surely in Latin, the least
// sure lines it reads mostly surely in Latin whose ink shows marks its reading lacks (at most
// kTrialLines, as the choice of language takes them, see LineChoice::latinLanguage) are read by
// the accented models that choice reads them with, in the round of the other scripts' models: the
// doubtful ones among them are read by other scripts only where no accented model reads them as
// accented Latin.
struct AccentedFirst {
    std::vector<LineProbe> probes;        // the accented models' readings
    std::vector<std::size_t> candidates;  // doubtful lines those readings may tell are Latin
};

AccentedFirst accentedFirst(const Readings& readings, const CropLines& crop,
                            const RecognitionPlan& plan, const std::vector<bool>& doubtful);

// Whether an accented model reads the line as accented Latin: surely, with letters with marks,
// and a mark wherever its ink shows one.
bool readsAsAccentedLatin(const Readings& readings, const CropLines& crop,
                          const std::vector<std::string>& languages, std::size_t line);

// The languages of `languages` whose function words the line's English reading holds.
std::vector<std::string> namedByLine(const Readings& readings, std::size_t line,
                                     const ModelSet& english,
                                     const std::vector<std::string>& languages);

// Whether language `own` reads line `line` in its own language rather than in the crop's
// `language`: its reading accounts for the marks of the ink where the crop language's reading
// leaves some unexplained, reading about as surely as English; or it reads surely a word with a
// letter the crop's language does not write, where that language reads another word less surely,
// and reads the line at least as surely as English and more surely than the crop's language (by
// far, where that one's reading is about as sure as English's). A language the line's function
// words name leads by kAccentLead.
bool readsOwnLanguage(const Readings& readings, const CropLines& crop, std::size_t line,
                      const std::string& own, const std::string& language, const ModelSet& english,
                      const std::vector<std::string>& named);

// The surest of `languages` that reads line `line` in its own language against the crop's
// `language` (see readsOwnLanguage); nothing where none does.
std::optional<std::string> ownLanguage(const Readings& readings, const CropLines& crop,
                                       std::size_t line, const std::vector<std::string>& languages,
                                       const std::string& language, const ModelSet& english);

}  // namespace quillet::choice
