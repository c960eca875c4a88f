/*
 * Repeats a database operation until it completes or the tries run out; only SQLite::Exception
 * counts as a failed try, and other exceptions pass straight to the caller.
 */
#include "storage/db_attempts.h"

#include "storage/storage_log.h"

#include <SQLiteCpp/Exception.h>

#include <chrono>
#include <string>
#include <thread>

namespace jwtalk {

bool RunDbAttempts(const char* error_text, const std::function<void()>& attempt, int attempts) {
  for (int i = 0; i < attempts; ++i) {
    if (i > 0) {
      std::this_thread::sleep_for(kDbRetryPause);
    }
    try {
      attempt();
      return true;
    } catch (const SQLite::Exception& e) {
      LogStorageError(std::string(error_text) + e.what());
    }
  }
  return false;
}

}  // namespace jwtalk
