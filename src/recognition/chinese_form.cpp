#include "recognition/chinese_form.h"

#include <algorithm>
#include <cmath>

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
    auto han = [](const std::string& text) {
        int n = 0;
        for (char32_t c : codePoints(text)) n += writingOf(c) == Writing::han;
        return n;
    };
    float lead = 0;
    for (const auto& s : simplified.words) {
        const int length = han(s.text);
        if (length == 0) continue;
        for (const auto& t : traditional.words)
            if (samePlace(s, t) && t.text != s.text && han(t.text) > 0 &&
                std::abs(s.confidence - t.confidence) > kFormNoise &&
                !ellipsisAlone(s.text, t.text))
                lead += (s.confidence - t.confidence) * static_cast<float>(length);
    }
    return lead;
}

}  // namespace quillet::choice
