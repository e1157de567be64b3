#pragma once
#include <functional>
#include <optional>

#include "platform/geometry.h"

namespace quillet {

// Mouse-downs in other programs' windows, reported while started; the click still reaches the
// window under the pointer. A source that sees the pointer reports each mouse-down anywhere on
// the desktop with its location in global coordinates. A source that cannot see other
// programs' clicks (a Wayland client) infers one from this program losing the keyboard focus
// to another program and reports it without a location: it lies outside all of this program's
// windows.
class OutsideClickSource {
  public:
    using Handler = std::function<void(const std::optional<Point>& location)>;
    virtual ~OutsideClickSource() = default;
    // False (and one log line) when the session offers no way to watch such clicks.
    virtual bool start(Handler onMouseDown) = 0;
    virtual void stop() = 0;
    virtual bool running() const = 0;
};

}  // namespace quillet
