#pragma once
// What a reading of a line says of its script: whose letters and words it has, whether its
// East Asian characters are most of it, whether it is sure, and where it has Latin letters far
// too wide to be Latin.
#include <string>
#include <vector>

#include "recognition/line_choice.h"
#include "recognition/line_reader.h"
#include "recognition/script.h"
#include "recognition/text_script.h"

namespace quillet::choice {

// Confidences are Tesseract's, 0..100.
// A line of the first guess this confident, whose every word reads at least kSureWord, in the
// guess's script, is not probed further.
constexpr float kSureLine = 85;
constexpr float kSureWord = 70;

// A Latin word of the English reading replaces the word at its place in another script's
// reading when it reads at least this well, and this much better.
constexpr float kLatinWordSure = 85;
constexpr float kLatinWordLead = 12;

// Two words are at one place when each covers this much of the other's width.
constexpr double kSamePlace = 0.6;

const ScriptModels* find(const std::vector<ScriptModels>& scripts, Script script);

bool eastAsian(Script s);

bool eastAsianCharacter(char32_t c);

bool hasEastAsianCharacters(const std::string& text);

// Whether East Asian characters make up at least half of the text's letters.
bool mostlyEastAsian(const std::string& text);

// The first Chinese script of the plan; nothing without one.
const ScriptModels* chineseScript(const std::vector<ScriptModels>& scripts);

// The model that tells whether a line may be Chinese, Japanese or Korean: the first Chinese
// one, else the Japanese one (both read every East Asian script's characters as their own).
const ScriptModels* eastAsianGate(const std::vector<ScriptModels>& scripts);

// Han's two forms count as one script when lines vote.
int family(Script s);

bool hasLetters(const std::string& text);

// Two words are at one place when each covers most of the other's width.
bool samePlace(const WordReading& a, const WordReading& b);

// The script's own model of a set ("ara" of "ara+eng").
ModelSet ownModel(const ModelSet& models);

// Scripts whose letters hardly look like Latin ones: their models alone read Latin text as
// unsure nonsense, not as look-alike letters.
bool unlikeLatin(Script s);

// A word in the line's own script for sure: no Latin look-alike, no digits inside.
bool ownWord(const WordReading& w, Script script);

// Whether the reading holds a word of two East Asian characters or more (Chinese characters, kana
// or Hangul) alone, read surely.
bool hasSureEastAsianWord(const LineReading& r);

// A line of Latin words around a sure word of the script (a file name, a product, a verb):
// besides the script's letters it has only Latin ones. Not in Cyrillic, whose models read an
// accented Latin word as a sure Cyrillic one ("Modèle" as "Модёе").
bool latinAround(const LineReading& r, Script script);

// Whether a reading of the script's models is in that script. A Cyrillic reading needs a word
// of three letters or more: Cyrillic models with English beside them read stray marks and
// characters of other scripts as short Cyrillic words ("{Е Chrome ВА"). An Arabic one needs a
// word of two letters or more: the Arabic model reads signs and Latin letters as digits with a
// stray letter among them ("$ rm черновик.odt" as "5 rm 1172230 8111 . غ00").
bool inScript(const LineReading& r, Script script);

// Whether every letter of `text` is of the writing `kind`, with at least `least` of them.
bool lettersAllOf(const std::u32string& text, Writing kind, int least);

// Whether the reading has a word of Latin letters or digits whose characters are far wider than
// those of the longest Latin word beside it (see kWideLetters), or, where the crop's East Asian
// characters are known to take `eastAsian` columns each, nearly as wide as those (see
// kEastAsianWide).
bool hasWideLatinWord(const LineReading& r, double eastAsian = 0);

bool sure(const LineReading& r, Script script);

bool hasForeignWord(const LineReading& r, Script script);

// Whether a character is of the script's own letters.
bool ownLetter(char32_t c, Script script);

// Whether the script's own letters make up most of the reading's letters, a Chinese, Japanese
// or Korean character counting as two Latin letters (it is about as wide).
bool mostlyOwnLetters(const LineReading& r, Script script);

}  // namespace quillet::choice
