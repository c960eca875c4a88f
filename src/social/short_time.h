#pragma once

#include <cstdint>
#include <string>

namespace jwtalk {

// True when `seconds` (since 1970) lies on another UTC day than now and at least an hour away.
[[nodiscard]] bool TimeNeedsDate(int64_t seconds);

// Local time as "MM-DD hh:mm" with the date, else "hh:mm"; a negative time means now. Empty
// when the time cannot be converted to local time.
[[nodiscard]] std::string FormatShortTime(int64_t seconds, bool with_date);

}  // namespace jwtalk
