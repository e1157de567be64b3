#pragma once
#include <functional>
#include <memory>
#include <optional>

#include "platform/geometry.h"

namespace quillet {

// One region selection on every screen. `show` delivers exactly once, on the main thread:
// the dragged rectangle in global coordinates, or nothing when the user cancelled.
// The selection keeps itself alive through `retainSelf` until shortly after it finished.
class RegionSelection {
  public:
    using Completion = std::function<void(std::optional<Rect>)>;
    virtual ~RegionSelection() = default;
    virtual void show(Completion completion) = 0;

    std::shared_ptr<RegionSelection> retainSelf;
};

// Makes a new, not yet shown selection for every capture request.
class RegionSelectionFactory {
  public:
    virtual ~RegionSelectionFactory() = default;
    virtual std::shared_ptr<RegionSelection> makeSelection() = 0;
};

}  // namespace quillet
