#pragma once

// Encrypted SQLite databases for the stores: the AES-128 page codec under SQLiteCpp.
//
// A store opens its file with the key and then uses SQLiteCpp as usual:
//   SQLite::Database db = db::OpenDatabase(path, key);  // key "" opens the file plain
//   db.exec("CREATE TABLE IF NOT EXISTS ...");
//   SQLite::Statement query(db, "SELECT ... WHERE uid=?");
// A plain file (a descrambled one, say) is encrypted where it lies with
//   db::EncryptPlainDatabase(path, key);
// and a file is recognised with db::IsDatabaseUnderKey, or with db::IsNotADatabase on a caught
// error: only that error means "this file is not a database under this key"; busy, locked and
// I/O errors say nothing about the file's content.
//
// Every failure is thrown as SQLite::Exception ("the database error"). A wrong key fails at
// OpenDatabase with SQLITE_NOTADB, before SQLite reads anything else, so neither the file nor a
// hot journal beside it is touched. Keys are passphrases: the bytes up to the first NUL count,
// and of those at most the first 32. A key is never logged. Encrypted connections keep their
// temporary tables, sort runs and statement journals in memory (temp_store=MEMORY), so no page
// reaches a temporary file in the clear. Files that SQL creates through an open connection
// (ATTACH, VACUUM INTO) are plain; the stores use neither.
//
// Threads: a connection, like SQLite's own, is used by one thread at a time; any thread may open
// one. Several connections and processes may share a file; SQLite's locking applies unchanged.

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>

#include <string>
#include <string_view>

namespace db {

// Opens (with SQLite::OPEN_CREATE: creates, mode 0600) the file at `path` (UTF-8) and gives it
// `key`.
[[nodiscard]] SQLite::Database OpenDatabase(const std::string& path, std::string_view key,
                                            int flags = SQLite::OPEN_READWRITE |
                                                        SQLite::OPEN_CREATE,
                                            int busy_timeout_ms = 0);

// Encrypts the plain database at `path` with `key`, keeping its path, page size and pages. The
// encrypted copy is written beside it and renamed over it, so a crash leaves either the plain
// file or the encrypted one. A file in WAL mode stays in it; it is converted only while no
// other connection has it open (else SQLITE_BUSY, the file as it was). Throws SQLITE_NOTADB,
// leaving the file as it was, when the file is not a plain database (an encrypted one included). An
// empty key leaves the file plain.
void EncryptPlainDatabase(const std::string& path, std::string_view key);

// True when the file at `path` opens and reads as a database under `key`; false when SQLite
// answers "file is not a database". Any other error (missing file, busy, I/O) is thrown.
[[nodiscard]] bool IsDatabaseUnderKey(const std::string& path, std::string_view key);

// True for SQLITE_NOTADB: wrong key, or not a database at all.
[[nodiscard]] bool IsNotADatabase(const SQLite::Exception& error);

}  // namespace db
