#include "storage/db_file_opener.h"

#include "storage/account_db.h"
#include "storage/db_attempts.h"
#include "storage/storage_log.h"

#include <SQLiteCpp/Database.h>

#include <thread>

namespace jwtalk {
namespace {

constexpr int kOpenTries = 3;

}  // namespace

std::unique_ptr<SQLite::Database> DbFileOpener::Open() const {
  for (int attempt = 0; attempt < kOpenTries; ++attempt) {
    if (attempt > 0) {
      std::this_thread::sleep_for(kDbRetryPause);  // another client may hold it for a moment
    }
    try {
      return std::make_unique<SQLite::Database>(OpenKeyedDb(path_, key_.Reveal()));
    } catch (const SQLite::Exception& e) {
      LogStorageError(std::string(e.what()) + "db filename:" + path_ + "[" +
                      std::to_string(attempt) + "]");
      // Only a file that is no database under the key makes room for a new one; a busy or
      // locked file belongs to another client process and is tried again.
      if (IsUnreadableDatabase(e)) {
        MoveAsideUnreadable(path_);
      }
    }
  }
  LogStorageError("db filename:" + path_ + "[final]");
  return nullptr;
}

}  // namespace jwtalk
