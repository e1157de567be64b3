#pragma once
#include <string>
#include <vector>

#include "platform/log.h"

namespace quillet::test {

// Keeps every line written, for assertions.
class RecordingLog final : public Log {
  public:
    void write(std::string_view line) override { lines.emplace_back(line); }
    std::vector<std::string> lines;
};

}  // namespace quillet::test
