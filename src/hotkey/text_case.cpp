#include "hotkey/text_case.h"

#include <locale.h>
#include <wctype.h>

#include <cstdint>

namespace quillet {

namespace {

// The C.UTF-8 locale carries the Unicode simple case mappings whatever locale the process
// runs in; without it, only ASCII letters change case.
locale_t unicodeLocale() {
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    return locale;
}

// Characters whose uppercase form is several characters (Unicode SpecialCasing, the
// unconditional cases that occur in ordinary text).
struct Expansion {
    char32_t from;
    std::u32string_view to;
};
constexpr Expansion kUpperExpansions[] = {
    {U'\u00DF', U"SS"},
    {U'\uFB00', U"FF"},
    {U'\uFB01', U"FI"},
    {U'\uFB02', U"FL"},
    {U'\uFB03', U"FFI"},
    {U'\uFB04', U"FFL"},
    {U'\uFB05', U"ST"},
    {U'\uFB06', U"ST"},
    {U'\u0149', U"\u02BCN"},
    {U'\u01F0', U"J\u030C"},
    {U'\u0390', U"\u0399\u0308\u0301"},
    {U'\u03B0', U"\u03A5\u0308\u0301"},
    {U'\u0587', U"\u0535\u0552"},
};
constexpr Expansion kLowerExpansions[] = {
    {U'\u0130', U"i\u0307"},
};

// Decodes one UTF-8 sequence at `i`; an invalid byte decodes as itself with `valid` false.
char32_t decode(std::string_view s, size_t& i, bool& valid) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    valid = true;
    int length = 0;
    char32_t cp = 0;
    if (b0 < 0x80) {
        ++i;
        return b0;
    } else if ((b0 & 0xE0) == 0xC0) {
        length = 2;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4;
        cp = b0 & 0x07;
    }
    if (length == 0 || i + length > s.size()) {
        valid = false;
        ++i;
        return b0;
    }
    for (int k = 1; k < length; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            valid = false;
            ++i;
            return b0;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMinimum[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        valid = false;
        ++i;
        return b0;
    }
    i += length;
    return cp;
}

void encode(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

template <size_t N>
std::string convert(std::string_view utf8, const Expansion (&expansions)[N], bool upper) {
    const locale_t locale = unicodeLocale();
    std::string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        const size_t start = i;
        bool valid = true;
        const char32_t cp = decode(utf8, i, valid);
        if (!valid) {
            out += utf8[start];
            continue;
        }
        bool expanded = false;
        for (const auto& e : expansions) {
            if (e.from == cp) {
                for (char32_t c : e.to) encode(c, out);
                expanded = true;
                break;
            }
        }
        if (expanded) continue;
        char32_t mapped = cp;
        if (locale != locale_t{}) {
            const auto w = static_cast<wint_t>(cp);
            mapped = static_cast<char32_t>(upper ? towupper_l(w, locale) : towlower_l(w, locale));
        } else if (upper && cp >= U'a' && cp <= U'z') {
            mapped = cp - U'a' + U'A';
        } else if (!upper && cp >= U'A' && cp <= U'Z') {
            mapped = cp - U'A' + U'a';
        }
        encode(mapped, out);
    }
    return out;
}

}  // namespace

std::string lowercased(std::string_view utf8) { return convert(utf8, kLowerExpansions, false); }

std::string uppercased(std::string_view utf8) { return convert(utf8, kUpperExpansions, true); }

}  // namespace quillet
