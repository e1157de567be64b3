#pragma once
// What recognized text is written in, character by character, with ICU's script property.
#include <optional>
#include <string>
#include <string_view>

#include "recognition/script.h"

namespace quillet {

// The writing of one character, as far as the choice between models cares.
enum class Writing { latin, cyrillic, arabic, han, kana, hangul, otherLetter, none };

Writing writingOf(char32_t c);
// How many characters of `text` are of the writing `kind`.
int charactersOf(std::string_view text, Writing kind);

// The code points of UTF-8 text; an ill-formed sequence becomes U+FFFD.
std::u32string codePoints(std::string_view utf8);
std::string toUtf8(std::u32string_view text);

// Whether a reading is in the script of the models that produced it. Lines of other scripts
// may hold Latin words, but most of such a line must be in its own script; a Chinese, Japanese
// or Korean character counts as two Latin letters, being about as wide. A Japanese reading
// needs kana, which tell it from Chinese; a Latin reading has no letters of another script.
bool readsAsScript(Script script, std::string_view text);

// How many hiragana `text` holds.
int hiraganaCount(std::string_view text);

// How many characters of `text` exist in only one of the two forms of written Chinese: those
// that Traditional-to-Simplified conversion changes, and those Simplified-to-Traditional
// conversion changes.
int traditionalOnlyCharacters(std::string_view text);
int simplifiedOnlyCharacters(std::string_view text);
// `text` with its Chinese characters in one form (ICU's conversions, character by character:
// to Simplified they are nearly exact, to Traditional they take each character's usual form).
std::string inSimplified(std::string_view text);
std::string inTraditional(std::string_view text);

// The Latin text that `text` looks like when it has letters and every one of them looks like a
// Latin letter (Unicode's confusables: Cyrillic "ТАВ" looks like "TAB"); nothing otherwise.
std::optional<std::string> latinLookAlike(std::string_view text);
inline bool looksLatin(std::string_view text) { return latinLookAlike(text).has_value(); }
// Whether two texts look the same (Unicode's confusables, case kept apart).
bool lookAlike(std::string_view a, std::string_view b);

// Locale-independent full lowercasing.
std::string lowercase(std::string_view utf8);

// The canonical decomposition of the text (NFD: letters and their combining marks); the text as
// it is where ICU cannot decompose it.
std::string decomposed(std::string_view utf8);

// The text with its diacritics taken off (canonical decomposition without the combining marks;
// Turkish dotless "ı" as "i"): the letters a model without accents reads.
std::string withoutMarks(std::string_view utf8);

// A recognized line as it is delivered: without the direction marks Tesseract adds around
// right-to-left runs, line breaks or surrounding blanks, and without the spaces the models put
// between Chinese or Japanese characters (those scripts write none).
std::string cleanLineText(std::string_view raw);

}  // namespace quillet
