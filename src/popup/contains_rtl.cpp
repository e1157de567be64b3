/*
 * Tells a text's direction from its first non-blank character: ICU decodes the UTF-8 step by step
 * and the character's Unicode block decides.
 */
#include "popup/contains_rtl.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace quillet {

namespace {

bool isRightToLeftBlock(UChar32 c) {
    switch (ublock_getCode(c)) {
        case UBLOCK_HEBREW:
        case UBLOCK_ARABIC:
        case UBLOCK_ARABIC_SUPPLEMENT:
        case UBLOCK_ARABIC_EXTENDED_A:
        case UBLOCK_ARABIC_PRESENTATION_FORMS_A:
        case UBLOCK_ARABIC_PRESENTATION_FORMS_B:
            return true;
        default:
            return false;
    }
}

}  // namespace

bool containsRTL(std::string_view text) {
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t i = 0;
    while (i < length) {
        UChar32 c = 0;
        // U8_NEXT itself moves i past the bytes it reads and makes c negative when they are
        // malformed, so skipped blanks need no separate increment.
        U8_NEXT(s, i, length, c);
        if (c < 0) return false;  // not UTF-8: a character outside those blocks
        // Unicode's White_Space: separators and the controls U+0009-U+000D and U+0085.
        if (u_isUWhiteSpace(c)) continue;
        return isRightToLeftBlock(c);
    }
    return false;
}

}  // namespace quillet
