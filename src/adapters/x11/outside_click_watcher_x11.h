#pragma once
#include <functional>
#include <memory>

#include "platform/geometry.h"
#include "platform/log.h"
#include "popup/outside_click_source.h"

namespace quillet {

// Watches left and right mouse-downs anywhere on the X display through its own xcb connection,
// which selects XInput2 raw button presses on the root window. Raw events are copies: the
// click still reaches the application under the pointer. Presses on this program's own
// visible windows are not reported.
class OutsideClickWatcherX11 final : public OutsideClickSource {
  public:
    explicit OutsideClickWatcherX11(Log& log);
    ~OutsideClickWatcherX11() override;
    OutsideClickWatcherX11(const OutsideClickWatcherX11&) = delete;
    OutsideClickWatcherX11& operator=(const OutsideClickWatcherX11&) = delete;

    // Reports each press with the pointer's location in global coordinates until stop().
    // False (and one log line) when there is no X display or it lacks XInput 2.
    bool start(Handler onMouseDown) override;
    void stop() override;
    bool running() const override;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace quillet
