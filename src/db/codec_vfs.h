#pragma once

#include "db/page_cipher.h"

namespace db {

// The SQLite VFS "zarn-aes128": the system's default VFS with the page codec between SQLite and
// the files. A main database file opened while a ScopedDatabaseKey is alive on the same thread
// is encrypted with that key, and so are the rollback journal and WAL that SQLite opens for it;
// without one, every file passes through plain. Either way, a main file whose first 16 bytes do
// not read as "SQLite format 3" fails to open with SQLITE_NOTADB, before SQLite can touch a hot
// journal with the wrong key.
//
// Answers the VFS name, registering it on the first call (any thread).
[[nodiscard]] const char* CodecVfsName();

// Gives `key` to the next main database file this thread opens through the VFS; the holder
// opens the database at once (the constructor of SQLite::Database) and then lets this go.
class ScopedDatabaseKey {
 public:
  explicit ScopedDatabaseKey(const PageCipher::Key& key);
  ~ScopedDatabaseKey();
  ScopedDatabaseKey(const ScopedDatabaseKey&) = delete;
  ScopedDatabaseKey& operator=(const ScopedDatabaseKey&) = delete;
};

}  // namespace db
