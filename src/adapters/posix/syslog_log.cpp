#include "adapters/posix/syslog_log.h"

#include <syslog.h>

#include <cstdio>
#include <string>

namespace quillet {

SyslogLog::SyslogLog() { openlog("quillet", LOG_PID, LOG_USER); }

SyslogLog::~SyslogLog() { closelog(); }

void SyslogLog::write(std::string_view line) {
    const std::string text(line);
    // The line is always an argument, never the format.
    syslog(LOG_NOTICE, "%s", text.c_str());
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
}

}  // namespace quillet
