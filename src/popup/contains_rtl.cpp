#include "popup/contains_rtl.h"

#include <cstdint>
#include <optional>

namespace quillet {

namespace {

// Decodes one scalar at `i` and advances `i`; nothing for a byte sequence that is not valid
// UTF-8 (then `i` moves past one byte).
std::optional<char32_t> nextScalar(std::string_view s, size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    size_t len = 0;
    char32_t cp = 0;
    if (b0 < 0x80) {
        ++i;
        return b0;
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        cp = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        cp = b0 & 0x07;
    } else {
        ++i;
        return std::nullopt;
    }
    if (i + len > s.size()) {
        ++i;
        return std::nullopt;
    }
    for (size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return std::nullopt;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    const bool overlong = (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
    if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return std::nullopt;
    }
    i += len;
    return cp;
}

// Unicode general category Z (space, line and paragraph separators) plus the controls
// U+0009 to U+000D and U+0085.
bool isWhitespaceOrNewline(char32_t c) {
    if (c >= 0x09 && c <= 0x0D) return true;
    switch (c) {
        case 0x20:
        case 0x85:
        case 0xA0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

bool isRightToLeftScript(char32_t c) {
    struct Range {
        char32_t first, last;
    };
    static constexpr Range kRanges[] = {
        {0x0590, 0x05FF},  // Hebrew
        {0x0600, 0x06FF},  // Arabic
        {0x0750, 0x077F},  // Arabic Supplement
        {0x08A0, 0x08FF},  // Arabic Extended-A
        {0xFB50, 0xFDFF},  // Arabic Presentation Forms-A
        {0xFE70, 0xFEFF},  // Arabic Presentation Forms-B
    };
    for (const Range& r : kRanges) {
        if (c >= r.first && c <= r.last) return true;
    }
    return false;
}

}  // namespace

bool containsRTL(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const std::optional<char32_t> c = nextScalar(text, i);
        if (!c) return false;
        if (isWhitespaceOrNewline(*c)) continue;
        return isRightToLeftScript(*c);
    }
    return false;
}

}  // namespace quillet
