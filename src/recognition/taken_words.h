#pragma once
// Words one reading of a line takes from another at their place: Latin words and file-name
// endings from English, numbers from the surest reading, words of the script's own model alone;
// and right-to-left words put in reading order.
#include <vector>

#include "recognition/line_reader.h"
#include "recognition/script.h"

namespace quillet::choice {

// Joins Cyrillic words to the Latin ending English reads after their full stop: a file name
// written in Cyrillic with a Latin extension ("черновик.odt") is one word, whose Cyrillic part
// the Cyrillic model reads and whose extension it reads as digits or unsure look-alike letters
// ("черновик.о9т"), while English reads the extension and makes nonsense of the rest
// ("YepHoBuK.odt"). The Cyrillic part comes from `reading`, else from `own` (the Cyrillic
// model's reading alone, where English beside it took the whole word); the ending from
// English, where the Cyrillic ending is not a sure Cyrillic word, or is one of letters that
// look like English's ending ("скрипт.ру" for "скрипт.py": file-name endings are Latin). The
// joined word is as sure as the surer of the words it replaces.
void joinLatinEndings(LineReading& reading, const LineReading* own, const LineReading& english);

// Whether the script's own model alone may better a reading of its models with English beside
// them: it replaces only foreign words read less than surely, or in Arabic any foreign word (see
// takeOwnWords), and where every word reads surely its numbers and file-name endings are no
// surer either.
bool ownModelMayAdd(const LineReading& r, Script script);

// Whether a word of the reading holds both the script's letters and Latin ones.
bool hasMixedWord(const LineReading& r, Script script);

// Splits a word the script's models read as one where English reads a sure Latin word at one
// end of it and a word of its own beside that, inside it: a Latin word written against the
// script's letters ("Google계정으로" read as "(6008!6계정으로") is the Latin word and the letters.
// A Korean word whose Latin part already reads as English's is left whole (Korean writes
// "PDF로"); in Chinese and Japanese, English's word break is the space the models left out
// ("更新Android").
void splitAtLatinWords(LineReading& reading, const LineReading& english, Script script);

// Takes Latin words from the English reading where they sit at the place of a word the
// script's models read clearly worse and did not read in their own script, or read as letters
// of their own that look like Latin ones ("TAR" as "ТАВ").
void takeLatinWords(LineReading& reading, const LineReading& english, Script script);

// Takes the surest reading of a number among `others` (the line's readings with the other
// model sets) where the reading has a number at its place, read less surely or at most
// kCyrillicDigitSlack surer: digits are alike in every script, and the Cyrillic model reads
// some fonts' digits worse than the models beside English do (DejaVu Sans Mono's dotted zero
// as "9"). Not where one of `others` reads the reading's digits at least as surely: then the
// models disagree, and the reading has the surer side.
// Numbers that differ only in their punctuation ("3,2" and "3.2") are left as they are.
void takeSurerNumbers(LineReading& reading, const std::vector<const LineReading*>& others);

// Takes the surest fairly sure reading (kSureWord) among `others` of each word without letters
// (numbers and signs) where it is surer than the reading's own.
void takeSurerSigns(LineReading& reading, const std::vector<const LineReading*>& others);

// Takes words of the script's own model where the reading has a word not in its script at
// that place: one the own model reads clearly surer, or, in Arabic, one it reads surely (its
// model alone reads Latin words as unsure nonsense; the Korean and Chinese ones read some
// Latin words as sure characters). English beside the script's model may also have read one
// word of the script as several foreign ones ("الرابط" as "bol J!"): an own word that spans
// such words, each with its middle inside it and together covering most of it, replaces them
// all on the same terms, measured by the surest of them.
void takeOwnWords(LineReading& reading, const LineReading& own, Script script);

// Puts the words of a right-to-left line in reading order from where they stand. Tesseract
// orders them by the direction of what it read, so a word misread as Latin and replaced
// later would stand in the wrong place: right-to-left words from right to left, runs of
// left-to-right words (Latin, numbers) inside them left to right, as the bidirectional
// algorithm's reordering of two levels (its own inverse) has it.
void inReadingOrder(LineReading& reading);

}  // namespace quillet::choice
