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
// share function words tie); empty when no word is telling.
std::vector<std::string> leadingLatinModels(const std::string& text,
                                            const std::vector<std::string>& models);

}  // namespace quillet
