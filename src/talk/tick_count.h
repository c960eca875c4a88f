#pragma once

#include <chrono>
#include <cstdint>

namespace jwtalk {

// Milliseconds of the monotonic clock, wrapped to 32 bits like a system tick count.
[[nodiscard]] inline uint32_t TickCount() {
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

}  // namespace jwtalk
