#pragma once
#include <array>
#include <optional>
#include <string_view>

namespace quillet {

// What happens to recognized text. The order is also the order of the settings form's segments.
enum class OutputMode { clipboardOnly, popupOnly, both };

inline constexpr std::array<OutputMode, 3> kAllOutputModes = {
    OutputMode::clipboardOnly, OutputMode::popupOnly, OutputMode::both};

// The stored text: "clipboard", "popup", "both".
std::string_view rawValue(OutputMode mode);
// Exact match of a stored text, letter case included; anything else gives nothing.
std::optional<OutputMode> outputModeFromRawValue(std::string_view raw);
// "Clipboard Only", "Popup Only", "Both".
std::string_view displayName(OutputMode mode);

}  // namespace quillet
