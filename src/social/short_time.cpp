/*
 * Decides whether a time needs its date shown, and formats it; the day test uses UTC, the text
 * local time.
 */
#include "social/short_time.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace jwtalk {

bool TimeNeedsDate(int64_t seconds) {
  const int64_t now = static_cast<int64_t>(std::time(nullptr));
  // At 00:30 UTC, 23:45 of the day before is 2700 seconds away: no date.
  return seconds / 86400 != now / 86400 && std::llabs(seconds - now) >= 3600;
}

std::string FormatShortTime(int64_t seconds, bool with_date) {
  const std::time_t t = seconds < 0 ? std::time(nullptr) : static_cast<std::time_t>(seconds);
  std::tm local{};
  if (localtime_r(&t, &local) == nullptr) {
    return {};
  }
  char buf[32];
  if (with_date) {
    // tm_mon counts from 0.
    std::snprintf(buf, sizeof(buf), "%02d-%02d %02d:%02d", local.tm_mon + 1, local.tm_mday,
                  local.tm_hour, local.tm_min);
  } else {
    std::snprintf(buf, sizeof(buf), "%02d:%02d", local.tm_hour, local.tm_min);
  }
  return buf;
}

}  // namespace jwtalk
