/*
 * Joins a line's words into one cleaned string and condenses their confidences into a mean and a
 * minimum.
 */
#include "recognition/line_reader.h"

#include <algorithm>

#include "recognition/text_script.h"

namespace quillet {

std::string LineReading::text() const {
    std::string joined;
    for (const auto& w : words) {
        if (w.text.empty()) continue;
        if (!joined.empty()) joined += ' ';
        joined += w.text;
    }
    return cleanLineText(joined);
}

float LineReading::confidence() const {
    double sum = 0, weight = 0;
    for (const auto& w : words) {
        // Length is in code points, at least 1 even for empty text: 90 on four letters and 40 on
        // one give 80.
        const double n = static_cast<double>(std::max<std::size_t>(1, codePoints(w.text).size()));
        sum += w.confidence * n;
        weight += n;
    }
    return weight > 0 ? static_cast<float>(sum / weight) : 0;
}

float LineReading::worstWord() const {
    if (words.empty()) return 0;
    float worst = 100;
    for (const auto& w : words) worst = std::min(worst, w.confidence);
    return worst;
}

}  // namespace quillet
