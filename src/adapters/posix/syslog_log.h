#pragma once
#include "platform/log.h"

namespace quillet {

// Writes each line to syslog (ident "quillet") and to standard error.
class SyslogLog final : public Log {
  public:
    SyslogLog();
    ~SyslogLog() override;
    void write(std::string_view line) override;
};

}  // namespace quillet
