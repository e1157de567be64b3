#pragma once
#include <optional>

#include "capture/screens.h"
#include "platform/geometry.h"
#include "platform/image.h"

namespace quillet {

// Grabs the pixels of a rectangle in global coordinates from the display that holds it.
// Nothing when no display fits or the grab fails.
class ScreenCapturing {
  public:
    virtual ~ScreenCapturing() = default;
    virtual std::optional<Image> capture(const Rect& rect) = 0;
};

// Picks the display for a rectangle (the first screen that contains it, else the one that
// overlaps it most, ties to the earlier screen, no overlap to the first screen; the main screen
// only when there are no screens), converts the rectangle into that display's top-left
// coordinates, unclipped and unscaled, and grabs it. Keeps nothing between calls.
class ScreenCapture final : public ScreenCapturing {
  public:
    ScreenCapture(ScreenList& screens, DisplayGrab& grab);

    std::optional<Image> capture(const Rect& rect) override;

    // The screen chosen for `rect` among `screens` (nothing when the list is empty).
    static std::optional<ScreenInfo> chooseScreen(const std::vector<ScreenInfo>& screens,
                                                  const Rect& rect);
    // `rect` in the top-left coordinates of a display whose global frame is `frame`.
    static Rect toDisplayLocal(const Rect& rect, const Rect& frame);

  private:
    ScreenList& screens_;
    DisplayGrab& grab_;
};

}  // namespace quillet
