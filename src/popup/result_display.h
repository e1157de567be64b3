#pragma once
#include <string>

#include "platform/geometry.h"

namespace quillet {

// The one floating result window: shows text placed under a rectangle in global coordinates.
class ResultDisplay {
  public:
    virtual ~ResultDisplay() = default;
    virtual void show(const std::string& text, const Rect& near) = 0;
};

}  // namespace quillet
