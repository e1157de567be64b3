/*
 * Guesses which Latin languages a text may be in by counting its words against a small table of
 * function words per model. Both likelyLatinModels and leadingLatinModels draw on one ranked list
 * from scoredLatinModels: the first returns its whole order, the second only the models tied at
 * the top, with their count. A second table, of marked letters, answers which languages write a
 * given letter. Both tables are built on first use and not changed afterwards, and a model missing
 * from a table is never named from it.
 */
#include "recognition/latin_language_hint.h"

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include <unicode/uchar.h>

#include "recognition/text_script.h"

namespace quillet {

namespace {

// Frequent short words, lower case, also in the unaccented forms the English model reads.
const std::map<std::string, std::set<std::string>>& functionWords() {
    // Entries must be lower case, as the text's words are lowercased before the lookup. A word may
    // stand under several languages: "en" counts for French, Spanish and Dutch alike, which is how
    // ties arise.
    static const std::map<std::string, std::set<std::string>> words = {
        {"eng",
         {"the", "and", "of", "to", "in", "is", "for", "with", "from", "your", "this", "before",
          "settings"}},
        {"fra",
         {"le",   "la",  "les", "des", "du",  "une",    "et",      "est",  "pour", "dans", "vous",
          "avec", "sur", "pas", "au",  "aux", "voulez", "fichier", "mise", "jour", "en"}},
        {"deu", {"der", "die",  "das",  "und", "ist", "nicht", "mit",   "fur",   "für",   "sie",
                 "ein", "eine", "oder", "zu",  "von", "auf",   "bitte", "datei", "einen", "den"}},
        {"spa",
         {"el", "los", "las", "del", "y", "que", "con", "para", "por", "una", "desea", "archivo",
          "cuenta", "al", "los", "es", "en"}},
        {"ita",
         {"il", "lo", "gli", "di", "della", "delle", "che", "per", "non", "prima", "dal", "alla",
          "le", "un", "una", "sono"}},
        {"por",
         {"o", "os", "do", "da", "dos", "das", "em", "com", "não", "nao", "ndo", "um", "uma", "foi",
          "arquivo", "seu", "sua", "ao", "para"}},
        {"tur",
         {"ve", "bir", "bu", "ile", "için", "icin", "mi", "misiniz", "ister", "veya", "değil",
          "degil", "olarak"}},
        {"nld",
         {"het", "een", "van", "niet", "op", "voor", "vóór", "met", "te", "dat", "bestand", "is",
          "en", "wilt", "uw"}},
    };
    return words;
}

// The letters with marks each language writes, lower case (and the dotless i).
const std::map<std::string, std::u32string>& markedLetters() {
    // Each letter is one code point, so a base letter followed by a combining mark does not match.
    static const std::map<std::string, std::u32string> letters = {
        {"fra", U"àâæçéèêëîïôœùûüÿ"}, {"deu", U"äöüß"},         {"spa", U"áéíñóúü"},
        {"ita", U"àèéìíîòóù"},        {"por", U"áâãàçéêíóôõú"}, {"tur", U"âçğıîöşüû"},
        {"nld", U"áéèëíïóöúü"},
    };
    return letters;
}

std::vector<std::pair<int, std::string>> scoredLatinModels(const std::string& text,
                                                           const std::vector<std::string>& models) {
    // Words are runs of letters (marks included, for decomposed accents). A run that touches a
    // digit is part of a misread word ("Informac6es"), not a word.
    std::vector<std::string> words;
    std::u32string word;
    bool digitBefore = false;
    auto endWord = [&](bool digitAfter) {
        // Both parts of "Informac6es" are dropped here: "Informac" has the digit after it and "es"
        // has it before. Otherwise "es" would count as a Spanish word.
        if (!word.empty() && !digitBefore && !digitAfter) words.push_back(lowercase(toUtf8(word)));
        word.clear();
    };
    for (char32_t c : codePoints(text)) {
        const auto u = static_cast<UChar32>(c);
        // Without the combining class test a decomposed "não" would fall apart into "na" and "o",
        // and "o" would count as Portuguese.
        if (u_isalpha(u) || u_getCombiningClass(u) > 0) {
            word.push_back(c);
            continue;
        }
        const bool digit = u_isdigit(u) != 0;
        // The word is closed before digitBefore is updated, since endWord needs to know what stood
        // before the word, not what ends it. Letters leave digitBefore alone for the same reason.
        endWord(digit);
        digitBefore = digit;
    }
    // Closes a word that runs up to the end of the text, which no separator has ended.
    endWord(false);

    std::vector<std::pair<int, std::string>> scored;
    for (const auto& m : models) {
        const auto it = functionWords().find(m);
        if (it == functionWords().end()) continue;
        int hits = 0;
        // Counts occurrences, not distinct words: "und" twice in the text makes two hits for
        // German.
        for (const auto& w : words) hits += it->second.count(w) > 0;
        if (hits > 0) scored.emplace_back(hits, m);
    }
    std::stable_sort(scored.begin(), scored.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    return scored;
}

}  // namespace

std::vector<std::string> likelyLatinModels(const std::string& text,
                                           const std::vector<std::string>& models) {
    std::vector<std::string> out;
    for (auto& [hits, m] : scoredLatinModels(text, models)) out.push_back(m);
    return out;
}

// For "para el archivo", Spanish has three hits and Portuguese one ("para"), so only Spanish is
// returned, with hits 3. For "para" alone both are returned, with hits 1.
LatinHint leadingLatinModels(const std::string& text, const std::vector<std::string>& models) {
    LatinHint hint;
    const auto scored = scoredLatinModels(text, models);
    if (scored.empty()) return hint;
    hint.hits = scored.front().first;
    for (const auto& [hits, m] : scored)
        if (hits == hint.hits) hint.models.push_back(m);
    return hint;
}

// The lookup is exact, so a capital such as "É" is reported as not written; callers pass the lower
// case letter.
bool languageWrites(const std::string& model, char32_t letter) {
    const auto it = markedLetters().find(model);
    return it != markedLetters().end() && it->second.find(letter) != std::u32string::npos;
}

std::vector<std::string> latinModelsWriting(char32_t letter,
                                            const std::vector<std::string>& models) {
    std::vector<std::string> out;
    for (const auto& m : models)
        if (languageWrites(m, letter)) out.push_back(m);
    return out;
}

}  // namespace quillet
