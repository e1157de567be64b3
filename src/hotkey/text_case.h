#pragma once
// Unicode lower- and uppercasing of UTF-8 text, independent of the process locale.
#include <string>
#include <string_view>

namespace quillet {

std::string lowercased(std::string_view utf8);
// Full uppercasing: characters that uppercase to several (ß to SS) are expanded.
std::string uppercased(std::string_view utf8);

}  // namespace quillet
