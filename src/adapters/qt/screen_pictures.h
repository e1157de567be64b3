#pragma once
#include <QImage>
#include <QList>
#include <QScreen>

#include <vector>

namespace quillet {

// Takes the still pictures that a selection shows on its overlays and crops its capture from.
// Which backend does it is decided once at start-up by what the session offers: a real X11
// display, a wlroots compositor, KWin, or the desktop portal.
class ScreenPictures {
  public:
    virtual ~ScreenPictures() = default;
    // One picture per screen, in the order given, each in the screen's device pixels with its
    // device pixel ratio set; a null image for a screen that could not be taken. Called on the
    // main thread before any overlay is on screen, so no overlay is ever in a picture.
    virtual std::vector<QImage> take(const QList<QScreen*>& screens) = 0;
};

// Sets the picture's pixel ratio from its width and the screen's logical width, and brings it to
// one of the two formats the overlays draw fast. A null image stays null.
QImage preparedPicture(QImage image, const QRect& screenGeometry);

// The X11 grab: the root window's pixels under each screen. Right on a real X11 display only;
// under Xwayland the root window holds nothing of the Wayland clients.
class X11ScreenPictures final : public ScreenPictures {
  public:
    std::vector<QImage> take(const QList<QScreen*>& screens) override;
};

}  // namespace quillet
