#pragma once
#include <functional>

#include "platform/geometry.h"

namespace quillet {

// Mouse-downs anywhere on the desktop, also on other programs' windows, reported in global
// coordinates while started. The click still reaches the window under the pointer.
class OutsideClickSource {
  public:
    virtual ~OutsideClickSource() = default;
    // False (and one log line) when the session offers no way to watch such clicks.
    virtual bool start(std::function<void(const Point& location)> onMouseDown) = 0;
    virtual void stop() = 0;
    virtual bool running() const = 0;
};

}  // namespace quillet
