#pragma once
#include <QString>

#include <memory>

#include "adapters/qt/screen_pictures.h"
#include "platform/log.h"

namespace quillet {

// The screens' pictures from KWin (KDE Plasma on Wayland) through its ScreenShot2 interface on
// the session bus: one CaptureScreen per screen, by the screen's name, without the pointer and
// at the screen's own pixel density. KWin writes each picture into a pipe that Quillet hands
// it, raw with its size and format in the reply, and answers only programs whose desktop file
// asks for the interface (X-KDE-DBUS-Restricted-Interfaces).
class KWinScreenPictures final : public ScreenPictures {
  public:
    static constexpr int kWaitMs = 3000;
    // Nothing when KWin offers no ScreenShot2 on the session bus.
    static std::unique_ptr<KWinScreenPictures> connect(Log& log);
    std::vector<QImage> take(const QList<QScreen*>& screens) override;

    // The picture of a reply's metadata and the bytes KWin wrote (for tests): raw pixels of
    // the given width, height, stride and QImage format, or an encoded image (older KWin) when
    // the reply names no raw type. Null when the bytes do not make the picture.
    static QImage pictureOf(const QVariantMap& metadata, const QByteArray& bytes);

  private:
    explicit KWinScreenPictures(Log& log) : log_(log) {}
    QImage capture(QScreen* screen);
    Log& log_;
};

}  // namespace quillet
