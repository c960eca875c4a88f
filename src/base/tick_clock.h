#pragma once

#include <chrono>
#include <cstdint>

namespace jwbase {

// Milliseconds of a steady clock in 32 bits, wrapping like the system tick count the
// measurements and reports are defined over.
[[nodiscard]] inline std::uint32_t TickCount() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

}  // namespace jwbase
