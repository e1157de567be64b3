#pragma once
// Release version numbers: dot-separated decimal numbers, compared number by number.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillet {

struct Version {
    std::vector<std::uint32_t> parts;  // "1.10.2": 1, 10, 2

    // "1.10.2"; an optional leading "v" or "V" and surrounding whitespace are ignored.
    // Anything else (letters, suffixes like "-beta", empty parts, more than 8 parts or
    // numbers of more than 9 digits) gives nothing.
    static std::optional<Version> parse(std::string_view text);
    std::string toString() const;
};

// Negative, zero or positive as a is older than, the same as or newer than b. Missing
// trailing parts count as zero: "1.2" is the same version as "1.2.0".
int compare(const Version& a, const Version& b);

}  // namespace quillet
