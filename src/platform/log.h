#pragma once
#include <string_view>

namespace quillet {

// One plain line per event. The line is data: it is never used as a format string.
class Log {
  public:
    virtual ~Log() = default;
    virtual void write(std::string_view line) = 0;
};

}  // namespace quillet
