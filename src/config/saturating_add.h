#pragma once

#include <cstdint>
#include <limits>

namespace jwbase {

// a + b held at the limits of int64_t instead of overflowing: counters add numbers read from
// files that anything may have written.
[[nodiscard]] inline int64_t SaturatingAdd(int64_t a, int64_t b) {
  int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) {
    return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  }
  return sum;
}

}  // namespace jwbase
