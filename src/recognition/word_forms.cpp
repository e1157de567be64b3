#include "recognition/word_forms.h"

#include <algorithm>

#include <unicode/uchar.h>

#include "recognition/text_script.h"

namespace quillet {

namespace {

// Letters of the longest file-name ending ("xltx", "html").
constexpr std::size_t kLongestEnding = 4;

bool smallLatin(char32_t c) {
    return writingOf(c) == Writing::latin && u_islower(static_cast<UChar32>(c));
}

// The word with each run of `letter` between small letters of its file-name ending as small l's.
std::string withEndingAsLs(std::string_view word, char32_t letter) {
    std::u32string cps = codePoints(word);
    const std::size_t stop = cps.rfind(U'.');
    if (stop == std::u32string::npos) return std::string(word);
    // The ending: the letters right after the stop.
    std::size_t end = stop + 1;
    while (end < cps.size() && writingOf(cps[end]) == Writing::latin) ++end;
    // A file name's ending is short, and no call ("key.strip()").
    if (end - stop - 1 > kLongestEnding || (end < cps.size() && cps[end] == U'('))
        return std::string(word);
    for (std::size_t k = stop + 1; k < end; ++k)
        if (!smallLatin(cps[k]) && cps[k] != U'I') return std::string(word);
    // Each run of the letter with a small letter on either side.
    bool changed = false;
    for (std::size_t k = stop + 1; k < end;) {
        std::size_t run = k;
        while (run < end && cps[run] == letter) ++run;
        if (run > k && k > stop + 1 && run < end && smallLatin(cps[k - 1]) &&
            smallLatin(cps[run])) {
            std::fill(cps.begin() + static_cast<std::ptrdiff_t>(k),
                      cps.begin() + static_cast<std::ptrdiff_t>(run), U'l');
            changed = true;
        }
        k = std::max(run, k + 1);
    }
    return changed ? toUtf8(cps) : std::string(word);
}

}  // namespace

std::string withSmallEnding(std::string_view word) { return withEndingAsLs(word, U'I'); }

std::string withEndingIsAsLs(std::string_view word) { return withEndingAsLs(word, U'i'); }

}  // namespace quillet
