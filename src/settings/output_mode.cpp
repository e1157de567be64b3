/*
 * Maps each output mode to its stored text and its label, and stored text back to a mode. The
 * reverse lookup compares with rawValue over kAllOutputModes, so a new mode must be added there to
 * be found.
 */
#include "settings/output_mode.h"

namespace quillet {

std::string_view rawValue(OutputMode mode) {
    switch (mode) {
        case OutputMode::clipboardOnly:
            return "clipboard";
        case OutputMode::popupOnly:
            return "popup";
        case OutputMode::both:
            return "both";
    }
    // Reached only by a value outside the enumerators.
    return "both";
}

std::optional<OutputMode> outputModeFromRawValue(std::string_view raw) {
    for (OutputMode mode : kAllOutputModes) {
        if (rawValue(mode) == raw) return mode;
    }
    return std::nullopt;
}

std::string_view displayName(OutputMode mode) {
    switch (mode) {
        case OutputMode::clipboardOnly:
            return "Clipboard Only";
        case OutputMode::popupOnly:
            return "Popup Only";
        case OutputMode::both:
            return "Both";
    }
    return "Both";
}

}  // namespace quillet
