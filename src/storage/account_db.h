#pragma once

#include <string>

namespace SQLite {
class Database;
class Exception;
}  // namespace SQLite

namespace jwtalk {

// The files of one account: the account database (contacts, groups, rooms, history, mentions)
// and the feed database, both encrypted with the account's key, in the configuration folder
// ("run.config-dir") and the feed folder ("main.feed-path", else the configuration folder).
// Paths are UTF-8. These functions share no state; the UI thread calls them, and the database
// upgrade worker calls OpenKeyedAccountDbs on its thread before any account signs in.

// Configuration folder + "/" + the jid's node + ".db".
[[nodiscard]] std::string AccountDbPath(const std::string& jid_text);
[[nodiscard]] std::string FeedDir();
// FeedDir() + "/" + the jid's node + ".feed.db".
[[nodiscard]] std::string FeedDbPath(const std::string& jid_text);
void GetAccountDbPaths(const std::string& uid, std::string& account_path, std::string& feed_path);
// Deletes both files of the account (and their journals); errors are ignored.
void DeleteAccountDbFiles(const std::string& jid_text);

// True while the account database still needs its upgrade (no version column in buddy).
[[nodiscard]] bool CheckFeedTableA(const std::string& account_path, const std::string& uid);
// True while the feed database still needs its upgrade (no feeds_block_buddy table).
[[nodiscard]] bool CheckFeedTableB(const std::string& feed_path, const std::string& uid);
// Creates or upgrades both files of the uid; an error opening or keying one is thrown, and
// the feed file is not touched when the account file failed.
void OpenAccountDbs(const std::string& uid, const std::string& account_path,
                    const std::string& feed_path);
// The same with the account's key already worked out (AccountDbKey, which reads the settings):
// for a worker thread, which must not read them.
void OpenKeyedAccountDbs(const std::string& account_path, const std::string& feed_path,
                         const std::string& key);
// Creates or upgrades the account database; errors opening or keying the file, and a file
// that another process keeps busy, are thrown.
void CreateAccountDb(const std::string& path, const std::string& key);

// Start-up checks of an account's files before its model loads: moves feed files of an old feed
// folder into the configuration folder, and moves aside a file that is not a database under the
// key. A busy, locked or unreadable file is left where it is.
void CheckDbFiles(const std::string& account_path, const std::string& feed_path,
                  const std::string& key);

// A database error that shows the file is no database under its key (wrong key, damage, not a
// database at all); busy, locked and I/O errors are not.
[[nodiscard]] bool IsUnreadableDatabase(const SQLite::Exception& error);
// Runs one schema statement whose failure is expected once its change is in place (a column
// that exists already): false, logged as `error_text` + the error + " filename:" + path when
// `error_text` is given, except for a column addition that finds its column present. A busy or
// locked file is no such failure and is thrown: every further statement would wait as long.
bool ExecSchemaStatement(SQLite::Database& db, const std::string& sql, const char* error_text,
                         const std::string& path);

// Another connection or process holds the file (SQLITE_BUSY, SQLITE_LOCKED): every further
// statement on it would wait out the busy timeout as well.
[[nodiscard]] bool IsBusyDatabase(const SQLite::Exception& error);
// Renames the file (with its journal) to a free name beside it ending in ".unreadable", so
// that a new file can take its place and the old content stays for the user; logs both names.
// False when the rename failed.
bool MoveAsideUnreadable(const std::string& path);

// Files of earlier versions found combined byte by byte with the scramble table.
[[nodiscard]] bool IsScrambledDb(const std::string& path);
[[nodiscard]] bool IsScrambledDb(const std::u16string& path);
// 0 on success, -1 on failure; the source file goes only after its plain copy is complete.
[[nodiscard]] int DescrambleFile(const std::string& path);
// Descrambles the file and encrypts it in place with the key; 0 on success, -1 on failure.
[[nodiscard]] int ConvertScrambledDb(const std::string& path, const std::string& key);
[[nodiscard]] int ConvertScrambledDb(const std::u16string& path, const std::string& key);

// The busy timeout of every connection to an account's files: a second client process that
// writes makes an operation wait this long before it fails.
inline constexpr int kAccountDbBusyTimeoutMs = 2000;

// Opens a file of an account with its key and the busy timeout above.
[[nodiscard]] SQLite::Database OpenKeyedDb(const std::string& path, const std::string& key);

}  // namespace jwtalk
