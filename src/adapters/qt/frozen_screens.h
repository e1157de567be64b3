#pragma once
#include <QImage>
#include <QRect>

#include <cstdint>
#include <map>
#include <memory>

namespace quillet {

// The still picture of one screen, taken when a selection started: `image` at the screen's
// pixel density (its device pixel ratio set), `geometry` the screen's Qt geometry then.
// A null image when the picture could not be taken.
struct FrozenScreen {
    QImage image;
    QRect geometry;
};

// The still pictures of the running selections, by display id, shared by the overlays that show
// them and the display grab that crops them. The store does not keep a picture alive: each
// selection holds its own until it is released (0.1 s after it finished), so a capture made
// from the selection's completion finds the pictures and nothing outlives the selection.
class FrozenScreens {
  public:
    // The picture last remembered for the display, while a selection still holds it.
    std::shared_ptr<const FrozenScreen> find(std::uint32_t displayId) const;
    void remember(std::uint32_t displayId, const std::shared_ptr<const FrozenScreen>& screen);

  private:
    std::map<std::uint32_t, std::weak_ptr<const FrozenScreen>> screens_;
};

}  // namespace quillet
