#pragma once

#include <chrono>
#include <functional>

namespace jwtalk {

// The pause before another try at a database file that another client process holds.
inline constexpr std::chrono::milliseconds kDbRetryPause{80};

// Runs a database operation up to `attempts` times, sleeping kDbRetryPause before each further one
// (another client process may hold the shared file for a moment). An attempt ends at its first
// database error, which is logged as `error_text` followed by the error's message. True when
// an attempt completed.
bool RunDbAttempts(const char* error_text, const std::function<void()>& attempt, int attempts = 2);

// One attempt, no retry.
inline bool RunDbOnce(const char* error_text, const std::function<void()>& attempt) {
  return RunDbAttempts(error_text, attempt, /*attempts=*/1);
}

}  // namespace jwtalk
