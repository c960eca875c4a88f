#pragma once

#include "base/secret_string.h"

#include <memory>
#include <string>

namespace SQLite {
class Database;
}

namespace jwtalk {

// Opens one of the account's database files with its key, three tries with pauses between;
// null when all failed (each failure logged, a file that is no database under the key moved
// aside). A plain value: a worker thread takes a copy and opens the file on its own, without
// the data manager.
class DbFileOpener {
 public:
  DbFileOpener() = default;
  DbFileOpener(std::string path, jwbase::SecretString key)
      : path_(std::move(path)), key_(std::move(key)) {}

  [[nodiscard]] std::unique_ptr<SQLite::Database> Open() const;
  [[nodiscard]] const std::string& path() const { return path_; }

 private:
  std::string path_;
  jwbase::SecretString key_;
};

}  // namespace jwtalk
