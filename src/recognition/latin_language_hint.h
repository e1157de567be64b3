#pragma once
// A cheap guess at the language of a Latin-script text from its small words. The English
// model reads accented words without their accents but keeps short function words ("und",
// "het", "della") intact, so those words tell which accented model to try.
#include <string>
#include <vector>

namespace quillet {

// The models of `models` (Tesseract names: "fra", "deu", ...) whose function words occur in
// `text`, most hits first (ties keep the order of `models`). Empty when no word is telling.
std::vector<std::string> likelyLatinModels(const std::string& text,
                                           const std::vector<std::string>& models);

// The models of `models` that share the most hits in `text` (several when languages that
// share function words tie), and how many words that is; none when no word is telling.
struct LatinHint {
    std::vector<std::string> models;
    int hits = 0;
    friend bool operator==(const LatinHint&, const LatinHint&) = default;
};
LatinHint leadingLatinModels(const std::string& text, const std::vector<std::string>& models);

// Whether the language of `model` writes `letter` (lower case, with a mark, or the dotless i).
bool languageWrites(const std::string& model, char32_t letter);
// The models of `models` whose language writes `letter` (lower case), in their order.
std::vector<std::string> latinModelsWriting(char32_t letter,
                                            const std::vector<std::string>& models);

}  // namespace quillet
