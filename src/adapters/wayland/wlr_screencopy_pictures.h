#pragma once
#include <memory>

#include "adapters/qt/screen_pictures.h"
#include "platform/log.h"

namespace quillet {

// The screens' pictures from a wlroots compositor (sway and its kin) through its screencopy
// protocol, on a Wayland connection of its own: every output is asked for its next frame at
// once, into shared memory, and the answers are awaited for at most two seconds. Outputs are
// matched to Qt's screens by their xdg-output names, so the pictures follow hot-plugged outputs,
// and turned back where an output is rotated or flipped.
class WlrScreencopyPictures final : public ScreenPictures {
  public:
    // Nothing when the session's compositor cannot be reached or offers no screencopy.
    static std::unique_ptr<WlrScreencopyPictures> connect(Log& log);
    ~WlrScreencopyPictures() override;

    std::vector<QImage> take(const QList<QScreen*>& screens) override;

    struct Connection;

  private:
    WlrScreencopyPictures(std::unique_ptr<Connection> connection, Log& log);

    std::unique_ptr<Connection> connection_;
    Log& log_;
};

}  // namespace quillet
