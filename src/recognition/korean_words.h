#pragma once
// Korean words the models took for foreign nonsense, and Latin words with a particle against
// them: which words of a Korean line are read again on their own or in two pieces, and what
// those readings make of them.
#include <optional>
#include <vector>

#include "recognition/line_reader.h"
#include "recognition/reading_rounds.h"

namespace quillet::choice {

// Whether English reads a sure Latin word over most of the word's columns.
bool sureLatinAt(const WordReading& w, const LineReading& english);

// Whether a word may be a Korean word the models took for foreign nonsense: it holds no
// Hangul, and English does not read a sure Latin word there, or it has no Latin letters either
// (digits and signs where English reads a word: "Zoom" as "20001").
bool maybeMisreadKorean(const WordReading& w, const LineReading& english);

// The probe of a word of a line read on its own.
LineProbe pieceProbe(std::size_t line, const ModelSet& models, const WordReading& w);

// Whether a word is Hangul only, stops and ellipses aside. Signs beside the Hangul are Latin
// letters the Korean model misread ("PDF로" as "『마로").
bool cleanKorean(const WordReading& w);

// Whether a reading of a piece is clean Korean words only, read surely.
bool sureKorean(const LineReading& r);

// Whether the reading holds a clean Korean word of two syllables or more, read surely.
bool hasSureKoreanWord(const LineReading& r);

// Whether a reading is clean Korean words only, of two syllables or more together, however
// unsurely read.
bool cleanKoreanLine(const LineReading& r);

// The columns a Hangul syllable takes in the line, from its clean Korean words; 0 without.
int syllableWidth(const LineReading& r);

// A Latin word with a particle against it ("PDF로", "Chrome에서") that the models read as one
// word of nonsense is read as two pieces: the Latin word by English, the last one or two
// syllables' columns by the Korean model alone.
struct ParticleSplit {
    LineProbe latin;
    LineProbe particle;
};

std::vector<ParticleSplit> particleSplits(std::size_t line, const ModelSet& english,
                                          const ModelSet& korean, const WordReading& w,
                                          int syllable);

// The Latin word and its particle of the best of a word's particle splits whose pieces read
// surely as one Latin word and one Korean word; nothing without.
std::optional<WordReading> particleWord(const Readings& readings, std::size_t line,
                                        const ModelSet& english, const ModelSet& korean,
                                        const WordReading& w, int syllable);

// What a word of a Korean line read on its own is: the Korean model's sure Korean words, else
// English's sure Latin words, the surer where both are sure; nothing where neither is.
const LineReading* wordsReadAlone(const LineReading* korean, const LineReading* english);

}  // namespace quillet::choice
