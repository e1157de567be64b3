#pragma once
// Sizes and places of the result popup, in points. Content coordinates have their origin at
// the bottom-left corner of the panel's content area (the area below the title bar).
#include <optional>
#include <string_view>

#include "platform/geometry.h"

namespace quillet {

inline constexpr Size kDefaultPopupContentSize{360, 240};
// The visible frame used when the system reports no screen at all.
inline const Rect kFallbackVisibleFrame{0, 0, 800, 600};
// Height of the strip at the bottom of the content area that holds the Copy button.
inline constexpr double kPopupButtonStripHeight = 40;
// Gap between the capture rectangle's bottom edge and the panel's top edge.
inline constexpr double kPopupGapBelowCapture = 8;

// The content size stored as text ("{412, 300}"); 360 x 240 when the text is absent, does not
// parse, or either side is not greater than zero. Either side is then cut to `limit` (the
// visible frame of the screen the popup opens on) where that side is greater than zero.
Size popupContentSize(const std::optional<std::string>& stored, const Size& limit = {});

// Frames of the two views in content coordinates for a content area of `content`.
struct PopupLayout {
    Rect scrollView;  // fills the content area above the button strip
    Rect copyButton;  // 90 x 28, 10 points from the right edge, 8 above the bottom
};
PopupLayout popupLayout(const Size& content);

// The bottom-left corner of a panel of outer size `panel` shown under the capture rectangle
// `near`: its left edge at the middle of `near`, its top edge 8 points below it, then pushed
// left to keep its right edge inside `visible`, up to keep its bottom edge inside, and right
// to keep its left edge inside (this last rule wins). The top edge is not limited.
Point popupOrigin(const Rect& near, const Size& panel, const Rect& visible);

}  // namespace quillet
