#pragma once

#include <cstdint>
#include <string>

namespace jwbase {

// A byte count as people read it: "999B", "1.5 KB", "2.0 MB", "1.2 GB" (one decimal from KB
// on; a blank between number and unit when `spaced`). Counts of 2^32 bytes or more are always
// written in GB.
[[nodiscard]] std::string FormatFileSize(uint64_t bytes, bool spaced);

}  // namespace jwbase
