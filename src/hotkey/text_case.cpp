#include "hotkey/text_case.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace quillet {

namespace {

// Full Unicode case mapping (ICU, root locale) of each well-formed run; bytes that are not
// UTF-8 pass through unchanged.
std::string convert(std::string_view utf8, bool upper) {
    std::string out;
    out.reserve(utf8.size());
    const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
    const auto length = static_cast<int32_t>(utf8.size());
    int32_t i = 0, runStart = 0;
    auto flush = [&](int32_t end) {
        if (end <= runStart) return;
        icu::UnicodeString run =
            icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data() + runStart, end - runStart));
        if (upper)
            run.toUpper(icu::Locale::getRoot());
        else
            run.toLower(icu::Locale::getRoot());
        run.toUTF8String(out);
    };
    while (i < length) {
        const int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(s, i, length, c);
        if (c >= 0) continue;
        flush(start);
        // U8_NEXT skipped the bytes of an ill-formed sequence: keep them as they were.
        out.append(utf8.data() + start, static_cast<std::size_t>(i - start));
        runStart = i;
    }
    flush(length);
    return out;
}

}  // namespace

std::string lowercased(std::string_view utf8) { return convert(utf8, false); }

std::string uppercased(std::string_view utf8) { return convert(utf8, true); }

}  // namespace quillet
