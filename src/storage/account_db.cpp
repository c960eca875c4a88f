/*
 * Derives the paths of an account's two SQLite files, creates and upgrades the account file, and
 * deals with files that cannot be read or are scrambled. A uid becomes a jid, whose node names
 * both files, and the uid also yields the key they are opened with. CheckDbFiles sets unreadable
 * files aside, so it belongs before the opening, which then creates new ones in their place. The
 * schema steps may run again on an existing file, where they leave or skip what is present.
 * Folders are read from the shared application configuration at each call, and moving the feed
 * files changes that configuration.
 */
#include "storage/account_db.h"

#include "config/config_impl.h"
#include "db/database.h"
#include "db/scramble_table.h"
#include "net/jid.h"
#include "storage/chat_domains.h"
#include "storage/data_manager.h"
#include "storage/database_keys.h"
#include "storage/jid_convert.h"
#include "storage/storage_log.h"

#include <QString>

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <sqlite3.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <span>
#include <string_view>
#include <system_error>
#include <vector>

namespace jwtalk {
namespace {

namespace fs = std::filesystem;

// The account database's schema, in this order; a statement that fails (normally a column
// that exists already) is skipped.
constexpr const char* kAccountSchema[] = {
    "CREATE TABLE IF NOT EXISTS buddy(jid TEXT PRIMARY KEY, name TEXT, status TEXT, photo TEXT, "
    "active_time INTEGER, img BLOB)",
    "CREATE TABLE IF NOT EXISTS muc_basic_info(jid TEXT PRIMARY KEY, subject TEXT, title TEXT, "
    "jid_list TEXT, photo TEXT, active_time INTEGER)",
    "CREATE TABLE IF NOT EXISTS muc_participants(room TEXT, nick TEXT, participant TEXT, "
    "PRIMARY KEY(room, nick))",
    "CREATE TABLE IF NOT EXISTS [group](jid TEXT, name TEXT)",
    "CREATE TABLE IF NOT EXISTS message(id INTEGER PRIMARY KEY, [from] TEXT, [to] TEXT, [when] "
    "INTEGER, [type] INTEGER, [topic] TEXT, [body] TEXT, [thread] TEXT, [format] TEXT, [param] "
    "TEXT)",
    "CREATE TABLE IF NOT EXISTS buddy_requests(jid TEXT PRIMARY KEY, [name] TEXT, [when] "
    "INTEGER, [type] INTEGER)",
    "ALTER TABLE buddy ADD richstatus TEXT DEFAULT ''; ",
    "CREATE TABLE IF NOT EXISTS rect_at_buddy(jid TEXT PRIMARY KEY, time INTEGER)",
};

constexpr size_t kDescrambleChunk = 2048;

std::string ConfigDir() { return jwbase::AppConfig().GetString("run.config-dir"); }

// Without always_separate a folder that ends in "/" gets no second one: "/cfg/" and "a.db" give
// "/cfg/a.db". With it the same input gives "/cfg//a.db".
std::string JoinPath(const std::string& folder, const std::string& name, bool always_separate) {
  if (!always_separate && !folder.empty() && folder.back() == '/') {
    return folder + name;
  }
  return folder + "/" + name;
}

std::string NodeOf(const std::string& jid_text) { return net::Jid(jid_text).node(); }

// Adds the [format] and [param] columns to a message table made before they existed. Any
// database error ends the step.
void MigrateMessageTable(SQLite::Database& db) {
  try {
    SQLite::Statement query(db, "select sql from sqlite_master where name = 'message'");
    if (!query.executeStep()) {
      return;
    }
    const std::string sql = query.getColumn(0).getString();
    // sqlite_master holds the table's definition as text, and SQLite extends that text with each
    // added column. A table made by the schema above, or upgraded here before, therefore names the
    // columns and is left alone.
    if (sql.find("format") == std::string::npos && sql.find("param") == std::string::npos) {
      db.exec("ALTER TABLE message ADD [format] TEXT");
      db.exec("ALTER TABLE message ADD [param] TEXT");
    }
  } catch (const SQLite::Exception&) {
  }
}

// The one-time upgrade: the version column, and the jids of the product family's former chat
// domain moved to the current one. The ALTER fails once the column exists, so the rewrite runs
// once per file.
void AlterAccountTables(SQLite::Database& db) {
  bool done = false;
  try {
    // When a statement throws, the destructor rolls the transaction back, the new column included.
    // A failed rewrite thus leaves no column behind that would mark it as done, and the next run
    // tries again.
    SQLite::Transaction transaction(db);
    db.exec("ALTER TABLE buddy ADD version INTEGER; ");
    // The leading "@" ties the match to the start of the domain, so a longer domain that merely
    // ends in the former name is not rewritten.
    const std::string former = "@" + FormerChatDomain();
    const std::string current = "@" + ChatServerDomain();
    for (const char* sql : {"UPDATE buddy SET jid = replace(jid, ?, ?)",
                            "UPDATE muc_basic_info SET jid = replace(jid, ?, ?)"}) {
      SQLite::Statement update(db, sql);
      update.bind(1, former);
      update.bind(2, current);
      update.exec();
    }
    transaction.commit();
    done = true;
  } catch (const SQLite::Exception&) {
  }
  // "error!" is also the ordinary outcome for a file upgraded earlier, because the ALTER then
  // finds its column present.
  LogStorageInfo(std::string("[DB] alter tables ") + (done ? "done!" : "error!"));
}

bool SameFolder(const std::string& a, const std::string& b) {
  // Two existing folders are compared on disk, so a link and its target count as the same.
  // Otherwise only the spelling is compared, where "/a/./b" equals "/a/b".
  std::error_code ec;
  if (fs::exists(a, ec) && fs::exists(b, ec)) {
    return fs::equivalent(a, b, ec);
  }
  return fs::path(a).lexically_normal() == fs::path(b).lexically_normal();
}

// Feed files of an earlier feed folder move into the configuration folder, where every
// account's files now live.
void MoveFeedFilesToConfigDir() {
  const std::string feed_dir = jwbase::AppConfig().GetString("main.feed-path");
  const std::string config_dir = ConfigDir();
  // An empty setting names no folder (and above all not the working folder): nothing to move.
  if (feed_dir.empty() || config_dir.empty() || SameFolder(feed_dir, config_dir)) {
    return;
  }
  std::error_code ec;
  // The files are collected before the first one is moved, because it is unspecified whether a
  // directory iterator notices changes made while it runs.
  std::vector<fs::path> feed_files;
  for (const auto& entry : fs::directory_iterator(feed_dir, ec)) {
    const std::string name = entry.path().filename().string();
    // ".feed.db" has 8 characters, so a name must have at least one more in front of it.
    if (entry.is_regular_file(ec) && name.size() > 8 &&
        name.compare(name.size() - 8, 8, ".feed.db") == 0) {
      feed_files.push_back(entry.path());
    }
  }
  for (const fs::path& source : feed_files) {
    const fs::path target = fs::path(config_dir) / source.filename();
    // A file of the same name in the configuration folder is overwritten with the one from the
    // feed folder, and the source stays. The source goes away only when the target name was free.
    if (fs::exists(target, ec)) {
      fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
    } else {
      fs::rename(source, target, ec);
      if (ec) {  // another file system: copy, then remove the original
        if (fs::copy_file(source, target, ec)) {
          fs::remove(source, ec);
        }
      }
    }
    if (ec) {
      LogStorageError("Move feed database error:" + ec.message() + " filename:" + source.string());
    }
  }
  // From here on FeedDir answers the configuration folder, and a later call ends at the SameFolder
  // test.
  jwbase::AppConfig().SetValue("main.feed-path", config_dir);
}

// Opens the file and runs one step of the probe query. A file that is no database under the
// key is moved aside; any other error (busy, locked, I/O, a missing table) leaves it alone.
void ProbeDbFile(const std::string& path, const std::string& key, const char* probe) {
  std::error_code ec;
  // OpenKeyedDb creates a file that does not exist, so without this test the probe would leave a
  // new one behind.
  if (!fs::exists(path, ec)) {
    return;
  }
  try {
    SQLite::Database db = OpenKeyedDb(path, key);
    SQLite::Statement query(db, probe);
    query.executeStep();
  } catch (const SQLite::Exception& e) {
    // The statement and the database were destroyed when the exception left the try block, so this
    // function no longer holds the file open when it is renamed.
    if (IsUnreadableDatabase(e)) {
      MoveAsideUnreadable(path);
    } else {
      LogStorageError(std::string("Check database error:") + e.what() + " filename:" + path +
                      " (file kept)");
    }
  }
}

std::string Utf16ToUtf8(const std::u16string& path) {
  return QString::fromStdU16String(path).toStdString();
}

// Answers true when the query does not count exactly one match, that is, when what it looks for is
// absent, and also when the query fails. The opening stands outside the try block, so its
// exceptions reach the caller.
bool CheckTable(const std::string& path, const std::string& uid, const char* sql) {
  SQLite::Database db = OpenKeyedDb(path, AccountDbKey(uid));
  try {
    SQLite::Statement query(db, sql);
    return !query.executeStep() || query.getColumn(0).getInt() != 1;
  } catch (const SQLite::Exception& e) {
    LogStorageError(std::string("Check feed database postdate fail:") + e.what() +
                    " filename:" + path);
    return true;
  }
}

}  // namespace

SQLite::Database OpenKeyedDb(const std::string& path, const std::string& key) {
  return db::OpenDatabase(path, key, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE,
                          kAccountDbBusyTimeoutMs);
}

std::string AccountDbPath(const std::string& jid_text) {
  return JoinPath(ConfigDir(), NodeOf(jid_text) + ".db", /*always_separate=*/false);
}

std::string FeedDir() {
  std::string feed_dir = jwbase::AppConfig().GetString("main.feed-path");
  return feed_dir.empty() ? ConfigDir() : feed_dir;
}

std::string FeedDbPath(const std::string& jid_text) {
  return JoinPath(FeedDir(), NodeOf(jid_text) + ".feed.db", /*always_separate=*/true);
}

// Both paths come from the same jid, so the two files of an account share the node as their name
// and differ in the ending: ".db" and ".feed.db".
void GetAccountDbPaths(const std::string& uid, std::string& account_path, std::string& feed_path) {
  const std::string jid = UidToJidText(uid);
  account_path = AccountDbPath(jid);
  feed_path = FeedDbPath(jid);
}

void DeleteAccountDbFiles(const std::string& jid_text) {
  std::error_code ec;
  for (const std::string& path : {AccountDbPath(jid_text), FeedDbPath(jid_text)}) {
    // The side files go too: a journal left behind could be applied to a later database of the
    // same name. A missing file is no error for remove, and other failures are ignored.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
      fs::remove(path + suffix, ec);
    }
  }
}

// The pattern matches the wording with which AlterAccountTables adds the column. If that
// statement's type or spacing changes, this must change with it, or upgraded files would be
// reported as lacking the column.
bool CheckFeedTableA(const std::string& account_path, const std::string& uid) {
  return CheckTable(account_path, uid,
                    "select count(*) from sqlite_master where type = 'table' and name = 'buddy' "
                    "and sql like '%version INTEGER%';");
}

bool CheckFeedTableB(const std::string& feed_path, const std::string& uid) {
  return CheckTable(
      feed_path, uid,
      "select count(*) from sqlite_master where type = 'table' and name = 'feeds_block_buddy';");
}

void OpenAccountDbs(const std::string& uid, const std::string& account_path,
                    const std::string& feed_path) {
  OpenKeyedAccountDbs(account_path, feed_path, AccountDbKey(uid));
}

void OpenKeyedAccountDbs(const std::string& account_path, const std::string& feed_path,
                         const std::string& key) {
  CreateAccountDb(account_path, key);
  DataManager::FeedDb(feed_path, key);
}

// The order matters: the tables must exist before the steps that alter them. In a new file the
// message table already has its later columns, so its migration does nothing, while the version
// column is added by the last step. The connection is local and closes on return.
void CreateAccountDb(const std::string& path, const std::string& key) {
  SQLite::Database db = OpenKeyedDb(path, key);
  for (const char* sql : kAccountSchema) {
    ExecSchemaStatement(db, sql, /*error_text=*/nullptr, path);
  }
  ExecSchemaStatement(db, "ALTER TABLE buddy ADD vip INTEGER DEFAULT " + std::to_string(INT32_MIN),
                      /*error_text=*/nullptr, path);
  MigrateMessageTable(db);
  LogStorageInfo("[DB] create db done!");
  AlterAccountTables(db);
}

// The move runs first and can change what FeedDbPath answers; both paths are probed exactly as
// they were passed in.
void CheckDbFiles(const std::string& account_path, const std::string& feed_path,
                  const std::string& key) {
  MoveFeedFilesToConfigDir();
  ProbeDbFile(account_path, key, "select jid from buddy limit 10;");
  ProbeDbFile(feed_path, key, "select id from feed limit 10;");
}

// The low byte of an extended SQLite code is its primary code: 267 & 0xff is 11, SQLITE_CORRUPT,
// so the variants of corruption count too.
bool IsUnreadableDatabase(const SQLite::Exception& error) {
  return db::IsNotADatabase(error) || (error.getErrorCode() & 0xff) == SQLITE_CORRUPT;
}

bool ExecSchemaStatement(SQLite::Database& db, const std::string& sql, const char* error_text,
                         const std::string& path) {
  try {
    db.exec(sql);
    return true;
  } catch (const SQLite::Exception& e) {
    // A lock held by another connection says nothing about the schema. Skipping the statement as
    // if it had been applied before could leave a table or column out, so the caller gets the
    // exception.
    if (IsBusyDatabase(e)) {
      throw;
    }
    // An addition that finds its column present is an upgrade done before, no error.
    const bool column_present = std::string_view(e.what()).starts_with("duplicate column name");
    // A null error_text silences the log, but false is still returned, for a column already
    // present as for any other failure.
    if (error_text != nullptr && !column_present) {
      LogStorageError(error_text + std::string(e.what()) + " filename:" + path);
    }
    return false;
  }
}

bool IsBusyDatabase(const SQLite::Exception& error) {
  const int code = error.getErrorCode() & 0xff;
  return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

bool MoveAsideUnreadable(const std::string& path) {
  std::error_code ec;
  std::string aside = path + ".unreadable";
  // Looks for a free name, since a rename may replace an existing file and lose one set aside
  // earlier. The names tried are ".unreadable", then ".unreadable.1", ".unreadable.2" and so on.
  for (int n = 1; fs::exists(aside, ec); ++n) {
    aside = path + ".unreadable." + std::to_string(n);
  }
  fs::rename(path, aside, ec);
  if (ec) {
    LogStorageError("Unreadable database " + path + " could not be moved aside: " + ec.message());
    return false;
  }
  // A journal belongs to the file it was written for; left behind, it would be played back
  // into the new, empty file.
  for (const char* suffix : {"-journal", "-wal", "-shm"}) {
    // The side files take the new name plus their own suffix, which keeps them matched to the
    // moved database. Their errors go to a separate code and do not change the result.
    std::error_code ignored;
    if (fs::exists(path + suffix, ignored)) {
      fs::rename(path + suffix, aside + suffix, ignored);
    }
  }
  LogStorageError("Database " + path + " is not a database under its key; moved aside to " + aside);
  return true;
}

bool IsScrambledDb(const std::string& path) { return db::HoldsScrambledDatabase(path); }

bool IsScrambledDb(const std::u16string& path) { return IsScrambledDb(Utf16ToUtf8(path)); }

// Writes the descrambled bytes to a file beside the source and replaces the source only after the
// whole copy succeeded. Answers 0 on success and -1 on any failure it detects.
int DescrambleFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return -1;
  }
  const std::string temp = path + "_tmp.db";
  std::ofstream out(temp, std::ios::binary | std::ios::trunc);
  if (!out) {
    return -1;
  }
  std::array<std::byte, kDescrambleChunk> chunk{};
  uint64_t position = 0;
  while (in) {
    in.read(reinterpret_cast<char*>(chunk.data()), chunk.size());
    // The last read usually comes up short and sets the stream's fail state, yet its bytes count:
    // a file of 5000 bytes gives pieces of 2048, 2048 and 904.
    const auto got = static_cast<size_t>(in.gcount());
    if (got == 0) {
      break;
    }
    // The position in the file goes along with each piece, 0, 2048, 4096 and so on, because a
    // piece alone does not tell where it lies.
    db::XorWithScrambleTable(std::span(chunk.data(), got), position);
    out.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(got));
    if (!out) {
      return -1;  // the source stays; so does the partial copy
    }
    position += got;
  }
  in.close();
  out.close();
  // Closing flushes what is still buffered, so a full disk may show only here, before the source
  // is replaced.
  if (!out) {
    return -1;
  }
  // The rename replaces the source in one step, so no moment exists without a whole file.
  std::error_code ec;
  fs::rename(temp, path, ec);
  return ec ? -1 : 0;
}

// Works in two steps on the same path. When the second one fails, the first has already replaced
// the scrambled file with its descrambled form, so -1 does not mean that the file is as it was.
int ConvertScrambledDb(const std::string& path, const std::string& key) {
  if (DescrambleFile(path) != 0) {
    return -1;
  }
  try {
    db::EncryptPlainDatabase(path, key);
    return 0;
  } catch (const SQLite::Exception& e) {
    LogStorageError(std::string("Convert scrambled database error:") + e.what() +
                    " filename:" + path);
    return -1;
  }
}

int ConvertScrambledDb(const std::u16string& path, const std::string& key) {
  return ConvertScrambledDb(Utf16ToUtf8(path), key);
}

}  // namespace jwtalk
