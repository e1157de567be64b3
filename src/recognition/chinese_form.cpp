#include "recognition/chinese_form.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "recognition/script_of_reading.h"
#include "recognition/text_script.h"

namespace quillet::choice {

namespace {

// Confidences of two readings this close say nothing of the form of Chinese.
constexpr float kFormNoise = 1;

// Whether a word ends in an ellipsis where the other reading of it has the same characters up
// to their form and then something else or nothing: the Traditional model reads ellipses badly
// ("取代汪", "另存新檔" where the Simplified one reads "取代…", "另存新档…").
bool ellipsisAlone(const std::string& read, const std::string& misread) {
    const std::u32string r = codePoints(read), m = codePoints(misread);
    if (r.empty() || r.back() != U'…' || m.empty() || m.back() == U'…' || m.size() < r.size() - 1)
        return false;
    const std::u32string text = r.substr(0, r.size() - 1);
    return inSimplified(toUtf8(text)) == inSimplified(toUtf8(m.substr(0, text.size())));
}

// How many misread characters one character read in each model's own form weighs.
constexpr float kFormPairWeight = 3;
// A line's lead this small says nothing: the confidences of characters both read surely differ
// by fractions of a point either way.
constexpr float kLeadNoise = 2;

struct ReadCharacter {
    std::u32string simplified;  // the character in Simplified form: what the two readings share
    char32_t read;
    float confidence;
};

// The reading's Chinese characters with their confidences; nothing where a word of them lacks
// its characters' confidences.
std::optional<std::vector<ReadCharacter>> hanCharacters(const LineReading& reading) {
    std::vector<ReadCharacter> out;
    for (const auto& w : reading.words) {
        const std::u32string cps = codePoints(w.text);
        if (charactersOf(w.text, Writing::han) == 0) continue;
        if (w.characters.size() != cps.size()) return std::nullopt;
        for (std::size_t i = 0; i < cps.size(); ++i) {
            if (writingOf(cps[i]) != Writing::han) continue;
            const std::u32string one(1, cps[i]);
            out.push_back({codePoints(inSimplified(toUtf8(one))), cps[i], w.characters[i]});
        }
    }
    return out;
}

// The pairs of indices of `a` and `b` whose characters are the same up to their form, in
// order, as many as can be (the longest common subsequence).
std::vector<std::pair<std::size_t, std::size_t>> matched(const std::vector<ReadCharacter>& a,
                                                         const std::vector<ReadCharacter>& b) {
    const std::size_t n = a.size(), m = b.size();
    // longest[i][j]: the longest common subsequence of a[i..] and b[j..].
    std::vector<std::vector<int>> longest(n + 1, std::vector<int>(m + 1, 0));
    for (std::size_t i = n; i-- > 0;)
        for (std::size_t j = m; j-- > 0;)
            longest[i][j] = a[i].simplified == b[j].simplified
                                ? longest[i + 1][j + 1] + 1
                                : std::max(longest[i + 1][j], longest[i][j + 1]);
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    for (std::size_t i = 0, j = 0; i < n && j < m;) {
        if (a[i].simplified == b[j].simplified) {
            pairs.emplace_back(i++, j++);
        } else if (longest[i + 1][j] >= longest[i][j + 1]) {
            ++i;
        } else {
            ++j;
        }
    }
    return pairs;
}

}  // namespace

void takeFormWords(LineReading& reading, const LineReading& other, bool traditional) {
    for (auto& w : reading.words) {
        if (readsAsScript(Script::hanSimplified, w.text)) continue;
        for (const auto& o : other.words)
            if (samePlace(w, o) && readsAsScript(Script::hanSimplified, o.text) &&
                o.confidence >= w.confidence + kLatinWordLead) {
                w = o;
                w.text = traditional ? inTraditional(o.text) : inSimplified(o.text);
            }
    }
}

void takeEllipses(LineReading& reading, const LineReading& other) {
    static const std::u32string dashes = U"-.:~一";
    for (auto& w : reading.words) {
        const std::u32string cps = codePoints(w.text);
        std::size_t end = cps.size();
        while (end > 0 && dashes.find(cps[end - 1]) != std::u32string::npos) --end;
        if (end != cps.size() && end > 0 && writingOf(cps[end - 1]) == Writing::han) {
            const bool ellipsis =
                std::any_of(other.words.begin(), other.words.end(), [&](const WordReading& o) {
                    const std::u32string oc = codePoints(o.text);
                    return samePlace(w, o) && !oc.empty() && oc.back() == U'…';
                });
            if (ellipsis) w.text = toUtf8(cps.substr(0, end) + U"…");
            continue;
        }
        const auto misread = std::find_if(
            other.words.begin(), other.words.end(),
            [&](const WordReading& o) { return samePlace(w, o) && ellipsisAlone(o.text, w.text); });
        if (misread != other.words.end())
            w.text = toUtf8(cps.substr(0, codePoints(misread->text).size() - 1) + U"…");
    }
}

float formLead(const LineReading& simplified, const LineReading& traditional) {
    float lead = 0;
    for (const auto& s : simplified.words) {
        const int length = charactersOf(s.text, Writing::han);
        if (length == 0) continue;
        for (const auto& t : traditional.words)
            if (samePlace(s, t) && t.text != s.text && charactersOf(t.text, Writing::han) > 0 &&
                std::abs(s.confidence - t.confidence) > kFormNoise &&
                !ellipsisAlone(s.text, t.text))
                lead += (s.confidence - t.confidence) * static_cast<float>(length);
    }
    return lead;
}

std::optional<float> characterFormLead(const LineReading& simplified,
                                       const LineReading& traditional) {
    const auto s = hanCharacters(simplified), t = hanCharacters(traditional);
    if (!s || !t) return std::nullopt;
    float lead = 0;
    auto compare = [&](std::size_t i, std::size_t j, float weight) {
        if ((*s)[i].read != (*t)[j].read)
            lead += ((*s)[i].confidence - (*t)[j].confidence) * weight;
    };
    const auto pairs = matched(*s, *t);
    // The characters between two matched ones (or the line's ends), read as different
    // characters where both readings have as many there.
    std::size_t i = 0, j = 0;
    for (std::size_t k = 0; k <= pairs.size(); ++k) {
        const std::size_t endS = k < pairs.size() ? pairs[k].first : s->size();
        const std::size_t endT = k < pairs.size() ? pairs[k].second : t->size();
        if (endS - i == endT - j)
            for (; i < endS; ++i, ++j) compare(i, j, 1);
        if (k == pairs.size()) break;
        compare(pairs[k].first, pairs[k].second, kFormPairWeight);
        i = endS + 1;
        j = endT + 1;
    }
    return std::abs(lead) > kLeadNoise ? lead : 0;
}

}  // namespace quillet::choice
