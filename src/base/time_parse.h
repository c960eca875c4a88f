#pragma once

#include <ctime>

namespace jwbase {

// Parses `input` by `format` in the manner of strptime (see the conversions in the .cpp) and
// answers the position in `input` after the parsed part, or null at the first mismatch. Only
// the fields that the format names are written; the caller clears `tm` beforehand.
[[nodiscard]] const char* ParseTimeText(const char* input, const char* format, std::tm* tm);

}  // namespace jwbase
