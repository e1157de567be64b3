/*
 * Turns version text into a list of numbers and back, and orders two such lists. Parsing is all or
 * nothing: the text is trimmed, then read in turns of one number and one dot until it ends right
 * after a number.
 */
#include "update/version.h"

#include <algorithm>

namespace quillet {

namespace {
constexpr std::size_t kMaxParts = 8;
constexpr std::size_t kMaxDigits = 9;  // fits any part in 32 bits

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
}  // namespace

std::optional<Version> Version::parse(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    // One letter goes, and only after the trimming, so "v 1.2" still fails on the inner space.
    if (!text.empty() && (text.front() == 'v' || text.front() == 'V')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    Version v;
    std::size_t i = 0;
    while (true) {
        std::size_t digits = 0;
        std::uint32_t value = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            if (++digits > kMaxDigits) return std::nullopt;
            value = value * 10 + std::uint32_t(text[i] - '0');
            ++i;
        }
        // No digits means an empty part: "1..2", ".5", or "1.", where the loop runs once more at
        // the end of the text. The count is checked before the push, so a ninth part is refused.
        if (digits == 0 || v.parts.size() == kMaxParts) return std::nullopt;
        v.parts.push_back(value);
        if (i == text.size()) return v;
        if (text[i] != '.') return std::nullopt;
        ++i;
    }
}

std::string Version::toString() const {
    std::string s;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) s += '.';
        s += std::to_string(parts[i]);
    }
    return s;
}

int compare(const Version& a, const Version& b) {
    const std::size_t n = std::max(a.parts.size(), b.parts.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t x = i < a.parts.size() ? a.parts[i] : 0;
        const std::uint32_t y = i < b.parts.size() ? b.parts[i] : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

}  // namespace quillet
