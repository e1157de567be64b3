#pragma once
#include <string_view>

namespace quillet {

// True when the first character of the UTF-8 `text` that is not whitespace or a line break
// belongs to the Hebrew or Arabic blocks (Arabic Supplement, Extended-A and both presentation
// form blocks included). Only that first character decides; an empty or all-blank text is
// false. Bytes that are not valid UTF-8 count as a character outside those blocks.
bool containsRTL(std::string_view text);

}  // namespace quillet
