#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/geometry.h"
#include "platform/image.h"

namespace quillet {

// One connected screen: its frame in global coordinates and its display id. A screen whose
// id cannot be read has none.
struct ScreenInfo {
    Rect frame;
    std::optional<std::uint32_t> displayId;
};

// The connected screens, in the platform's order (the order decides ties).
class ScreenList {
  public:
    virtual ~ScreenList() = default;
    virtual std::vector<ScreenInfo> screens() = 0;
    // Asked only when `screens()` is empty.
    virtual std::optional<ScreenInfo> mainScreen() = 0;
};

// An image of a rectangle of one display, in that display's top-left points (origin at the
// display's top-left corner, y down), at the display's pixel density. The rectangle may reach
// past the display; what lies outside is the grab's business.
class DisplayGrab {
  public:
    virtual ~DisplayGrab() = default;
    virtual std::optional<Image> grab(std::uint32_t displayId, const Rect& displayLocal) = 0;
};

}  // namespace quillet
