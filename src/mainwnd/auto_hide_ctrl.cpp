/*
 * A static flag, set before the line is written, keeps repeated attempts to turn auto-hide on from
 * filling the log.
 */
#include "mainwnd/auto_hide_ctrl.h"

#include "net/logging.h"

namespace jwtalk {

void LogAutoHideUnavailable() {
  static bool logged = false;
  if (!logged) {
    logged = true;
    net::LogLine(net::LogSeverity::kWarning)
        << "auto-hide is not available: this display does not let a program place its windows";
  }
}

}  // namespace jwtalk
