/*
 * Classifies UTF-8 text by the script of its characters and converts it for comparison and
 * delivery, with ICU doing the Unicode work. Most functions decode the text with codePoints, ask
 * writingOf about each character, and count or rebuild from the answers. The two Chinese
 * converters and the spoof checker are built at first use and kept for the life of the program;
 * the converters run under a lock, the checker without one. Where ICU cannot provide an object,
 * callers get a plain fallback instead of an error: a count of 0, the text unconverted, no
 * look-alike, or a comparison by bytes.
 */
#include "recognition/text_script.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>
#include <unicode/uspoof.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace quillet {

Writing writingOf(char32_t c) {
    UErrorCode status = U_ZERO_ERROR;
    const UScriptCode script = uscript_getScript(static_cast<UChar32>(c), &status);
    if (U_FAILURE(status)) return Writing::none;
    switch (script) {
        case USCRIPT_LATIN:
            // Script Latin also covers characters that are not letters, such as the Roman numeral
            // "Ⅳ"; these count as none, so they never make a word look Latin.
            return u_isalpha(static_cast<UChar32>(c)) ? Writing::latin : Writing::none;
        case USCRIPT_CYRILLIC:
            return Writing::cyrillic;
        case USCRIPT_ARABIC:
            return Writing::arabic;
        case USCRIPT_HAN:
            return Writing::han;
        case USCRIPT_HIRAGANA:
        case USCRIPT_KATAKANA:
            return Writing::kana;
        case USCRIPT_HANGUL:
            return Writing::hangul;
        case USCRIPT_COMMON:
        case USCRIPT_INHERITED:
        case USCRIPT_UNKNOWN:
            // Marks shared by hiragana and katakana (the prolonged sound mark) are kana.
            if (uscript_hasScript(static_cast<UChar32>(c), USCRIPT_KATAKANA) ||
                uscript_hasScript(static_cast<UChar32>(c), USCRIPT_HIRAGANA))
                return Writing::kana;
            return Writing::none;
        default:
            // Letters of scripts with no model of their own here, such as Greek, must still count
            // as foreign in readsAsScript, while their digits and signs count for nothing.
            return u_isalpha(static_cast<UChar32>(c)) ? Writing::otherLetter : Writing::none;
    }
}

std::u32string codePoints(std::string_view utf8) {
    std::u32string out;
    // Each code point takes at least one byte, so the byte count is enough room. The result is
    // indexed by code point, so callers can cut it anywhere without splitting a UTF-8 sequence.
    out.reserve(utf8.size());
    const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
    const auto length = static_cast<int32_t>(utf8.size());
    int32_t i = 0;
    while (i < length) {
        UChar32 c = 0;
        // U8_NEXT moves i past at least one byte even in ill-formed input, which is what ends the
        // loop, and reports such input as a negative c.
        U8_NEXT(s, i, length, c);
        out.push_back(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
    }
    return out;
}

std::string toUtf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        uint8_t bytes[U8_MAX_LENGTH];
        int32_t n = 0;
        UBool error = false;
        U8_APPEND(bytes, n, U8_MAX_LENGTH, static_cast<UChar32>(c), error);
        // Surrogates and values above U+10FFFF cannot be encoded; U+FFFD takes their place, so the
        // output stays well-formed UTF-8.
        if (error) {
            n = 0;
            U8_APPEND_UNSAFE(bytes, n, 0xFFFD);
        }
        out.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(n));
    }
    return out;
}

bool readsAsScript(Script script, std::string_view text) {
    int own = 0, latin = 0, other = 0;
    bool kana = false;
    for (char32_t c : codePoints(text)) {
        const Writing w = writingOf(c);
        // Digits, spaces and punctuation weigh on neither side, so text without letters has own at
        // 0 and reads as no script.
        if (w == Writing::none) continue;
        kana = kana || w == Writing::kana;
        bool mine = false;
        switch (script) {
            case Script::latin:
                mine = w == Writing::latin;
                break;
            case Script::arabic:
                mine = w == Writing::arabic;
                break;
            case Script::cyrillic:
                mine = w == Writing::cyrillic;
                break;
            case Script::hanSimplified:
            case Script::hanTraditional:
                mine = w == Writing::han;
                break;
            case Script::japanese:
                mine = w == Writing::kana || w == Writing::han;
                break;
            case Script::korean:
                mine = w == Writing::hangul;
                break;
        }
        if (mine)
            ++own;
        else if (w == Writing::latin)
            ++latin;
        else
            ++other;
    }
    if (script == Script::latin) return own > 0 && other == 0;
    if (script == Script::japanese && !kana) return false;
    const bool wide = script != Script::arabic && script != Script::cyrillic;
    // Latin letters may be up to twice the weight of the script's own characters. "更新Android"
    // passes as Chinese: two characters weigh 4, and 4 * 2 = 8 covers 7 Latin letters. Three
    // Arabic letters beside seven Latin ones fail, as 3 * 2 = 6 is less than 7. Letters of a third
    // script may at most equal the own ones, without any weighting.
    const int weight = own * (wide ? 2 : 1);
    return own > 0 && own >= other && weight * 2 >= latin;
}

namespace {

// ICU's conversions between the two forms of Chinese; built once, used under a lock since a
// transliterator keeps no promise about use from several threads.
class HanConversion {
  public:
    explicit HanConversion(const char* id) {
        UErrorCode status = U_ZERO_ERROR;
        converter_.reset(icu::Transliterator::createInstance(id, UTRANS_FORWARD, status));
        // An empty converter_ marks a failed construction; changed then reports 0 and converted
        // returns its text as it came.
        if (U_FAILURE(status)) converter_.reset();
    }
    // Characters of Han script that the conversion changes.
    int changed(std::string_view text) {
        if (!converter_) return 0;
        int count = 0;
        std::lock_guard lock(mutex_);
        for (char32_t c : codePoints(text)) {
            if (writingOf(c) != Writing::han) continue;
            // Each character is converted alone, so its neighbours cannot influence the count,
            // whereas converted hands ICU the whole text at once.
            icu::UnicodeString s(static_cast<UChar32>(c));
            const icu::UnicodeString before = s;
            converter_->transliterate(s);
            count += s != before;
        }
        return count;
    }
    std::string converted(std::string_view text) {
        icu::UnicodeString s = icu::UnicodeString::fromUTF8(
            icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
        if (converter_) {
            std::lock_guard lock(mutex_);
            converter_->transliterate(s);
        }
        std::string out;
        s.toUTF8String(out);
        return out;
    }

  private:
    std::mutex mutex_;
    std::unique_ptr<icu::Transliterator> converter_;
};

HanConversion& toSimplified() {
    // Initialization of a local static is thread-safe, and each direction has its own object and
    // mutex, so the two directions do not block each other.
    static HanConversion conversion("Hant-Hans");
    return conversion;
}

HanConversion& toTraditional() {
    static HanConversion conversion("Hans-Hant");
    return conversion;
}

}  // namespace

int charactersOf(std::string_view text, Writing kind) {
    int n = 0;
    for (char32_t c : codePoints(text)) n += writingOf(c) == kind;
    return n;
}

int hiraganaCount(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    // Asks ICU directly because writingOf merges hiragana with katakana. The prolonged sound mark,
    // shared by both, has script Common and is not counted.
    int n = 0;
    for (char32_t c : codePoints(text))
        n += uscript_getScript(static_cast<UChar32>(c), &status) == USCRIPT_HIRAGANA;
    return n;
}

int traditionalOnlyCharacters(std::string_view text) { return toSimplified().changed(text); }

int simplifiedOnlyCharacters(std::string_view text) { return toTraditional().changed(text); }

std::string inSimplified(std::string_view text) { return toSimplified().converted(text); }

std::string inTraditional(std::string_view text) { return toTraditional().converted(text); }

namespace {

// A spoof checker is safe to share between threads once made.
USpoofChecker* spoofChecker() {
    // The checker is opened once and never closed; a failed opening is remembered as null, so
    // callers must test for it.
    static USpoofChecker* const checker = [] {
        UErrorCode status = U_ZERO_ERROR;
        USpoofChecker* c = uspoof_open(&status);
        return U_SUCCESS(status) ? c : nullptr;
    }();
    return checker;
}

}  // namespace

bool lookAlike(std::string_view a, std::string_view b) {
    USpoofChecker* checker = spoofChecker();
    if (!checker) return a == b;
    UErrorCode status = U_ZERO_ERROR;
    const int32_t result =
        uspoof_areConfusableUTF8(checker, a.data(), static_cast<int32_t>(a.size()), b.data(),
                                 static_cast<int32_t>(b.size()), &status);
    // The result is a set of bits naming the kinds of resemblance; any of them counts as alike,
    // and an ICU error counts as not alike.
    return U_SUCCESS(status) && result != 0;
}

std::optional<std::string> latinLookAlike(std::string_view text) {
    USpoofChecker* checker = spoofChecker();
    if (!checker) return std::nullopt;
    bool letters = false;
    std::string latin;
    for (char32_t c : codePoints(text)) {
        const std::string one = toUtf8(std::u32string(1, c));
        const Writing w = writingOf(c);
        letters = letters || w != Writing::none;
        // Latin letters and characters without a writing pass through unchanged, so plain "TAB"
        // yields itself.
        if (w == Writing::none || w == Writing::latin) {
            latin += one;
            continue;
        }
        // A skeleton too long for the buffer makes ICU report a failure, which ends in no
        // look-alike rather than a cut-off one.
        char skeleton[32];
        UErrorCode status = U_ZERO_ERROR;
        const int32_t n =
            uspoof_getSkeletonUTF8(checker, 0, one.data(), static_cast<int32_t>(one.size()),
                                   skeleton, sizeof skeleton, &status);
        if (U_FAILURE(status) || n <= 0) return std::nullopt;
        const std::string_view k(skeleton, static_cast<std::size_t>(n));
        // A letter that resembles a digit rejects the whole text: Cyrillic "З" has the skeleton
        // "3", whose writing is none.
        for (char32_t s : codePoints(k))
            if (writingOf(s) != Writing::latin) return std::nullopt;
        latin += k;
    }
    // Text such as "123" passes the loop untouched but has no letters, so it does not look Latin.
    if (!letters) return std::nullopt;
    return latin;
}

std::string lowercase(std::string_view utf8) {
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(
        icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    s.toLower(icu::Locale::getRoot());
    std::string out;
    s.toUTF8String(out);
    return out;
}

namespace {

icu::UnicodeString decomposedText(std::string_view utf8) {
    UErrorCode status = U_ZERO_ERROR;
    // ICU owns this shared instance; it must not be deleted.
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(
        icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    if (U_SUCCESS(status)) {
        // Normalizes into a second string so that a failure leaves s as it was.
        icu::UnicodeString decomposed = nfd->normalize(s, status);
        if (U_SUCCESS(status)) s = decomposed;
    }
    return s;
}

}  // namespace

std::string decomposed(std::string_view utf8) {
    std::string out;
    decomposedText(utf8).toUTF8String(out);
    return out;
}

std::string withoutMarks(std::string_view utf8) {
    const icu::UnicodeString s = decomposedText(utf8);
    icu::UnicodeString bare;
    // Steps by code point, since characters beyond U+FFFF take two units of a UnicodeString.
    for (int32_t i = 0; i < s.length(); i = s.moveIndex32(i, 1)) {
        const UChar32 c = s.char32At(i);
        if (u_charType(c) == U_NON_SPACING_MARK) continue;
        // Dotless "ı" has no decomposition, so removing marks alone would leave it. "é" needs no
        // such case: it is already "e" and a mark dropped above.
        bare.append(c == 0x0131 ? UChar32('i') : c);
    }
    std::string out;
    bare.toUTF8String(out);
    return out;
}

std::string cleanLineText(std::string_view raw) {
    std::u32string in;
    for (char32_t c : codePoints(raw))
        if (c != U'\u200E' && c != U'\u200F' && c != '\n' && c != '\r') in.push_back(c);
    auto closed = [](char32_t c) {
        const Writing w = writingOf(c);
        if (w == Writing::han || w == Writing::kana) return true;
        // CJK punctuation and full-width forms sit between such characters without space too.
        const UBlockCode block = ublock_getCode(static_cast<UChar32>(c));
        // Hangul is not among the closed characters, so Korean keeps its spaces.
        return block == UBLOCK_CJK_SYMBOLS_AND_PUNCTUATION ||
               block == UBLOCK_HALFWIDTH_AND_FULLWIDTH_FORMS;
    };
    // The models read a full-width colon or comma between such characters as an ASCII one with
    // spaces around it: a mark that follows such a character directly closes up with it.
    auto mark = [](char32_t c) {
        return c == ':' || c == ';' || c == ',' || c == '.' || c == '!' || c == '?';
    };
    std::u32string out;
    // Looks at the output built so far, so a mark whose space was just dropped counts as following
    // its character directly.
    auto closedEnd = [&] {
        return !out.empty() && (closed(out.back()) || (mark(out.back()) && out.size() > 1 &&
                                                       closed(out[out.size() - 2])));
    };
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] == ' ' && closedEnd()) {
            std::size_t j = i;
            while (j < in.size() && in[j] == ' ') ++j;
            // "你 : 好" becomes "你:好": the first space goes because a mark follows a closed
            // character, the second because the colon now sits against "你" and "好" is closed. In
            // "你 : Android" the second space stays, as "A" is neither closed nor a mark.
            if (j < in.size() && (closed(in[j]) || (mark(in[j]) && closed(out.back())))) {
                // Stops at the last space of the run; the loop's own increment then lands on the
                // character after it.
                i = j - 1;
                continue;
            }
        }
        out.push_back(in[i]);
    }
    auto blank = [](char32_t c) { return c == ' ' || c == '\t'; };
    while (!out.empty() && blank(out.back())) out.pop_back();
    // A line of blanks alone is empty by now, so start stays 0 and the result is an empty string.
    std::size_t start = 0;
    while (start < out.size() && blank(out[start])) ++start;
    return toUtf8(std::u32string_view(out).substr(start));
}

}  // namespace quillet
