/*
 * Opens the skin databases and holds what their users share: retries, locking between processes,
 * SQL text and picture decoding. RunLocked is the frame for a unit of work: it claims a named
 * mutex, opens a connection through the caller's opener, runs the statements and starts over when
 * they throw. The condition builders supply the last part of the text that BuildSkinSelect puts
 * together.
 */
#include "skin/palette/skin_database.h"

#include "db/database.h"
#include "platform/named_mutex.h"

#include <QDebug>

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace skin {
namespace {

constexpr int kOpenTries = 3;
constexpr int kLockedAttempts = 5;
constexpr auto kAttemptPause = std::chrono::milliseconds(200);

std::string JoinIds(const std::vector<int32_t>& ids) {
  std::string list;
  for (const int32_t id : ids) {
    if (!list.empty()) {
      list += ',';
    }
    list += std::to_string(id);
  }
  return list;
}

}  // namespace

std::unique_ptr<SQLite::Database> OpenSkinDatabase(const std::string& path,
                                                   const std::string& key) {
  // Each failure is logged with its attempt number and retried at once; after the third the caller
  // gets null, not an exception.
  for (int attempt = 0; attempt < kOpenTries; ++attempt) {
    try {
      return std::make_unique<SQLite::Database>(db::OpenDatabase(path, key));
    } catch (const std::exception& error) {
      qCritical().noquote().nospace()
          << error.what() << " db filename:" << QString::fromStdString(path) << "[" << attempt
          << "]";
    }
  }
  qCritical().noquote().nospace() << "db filename:" << QString::fromStdString(path) << "[final]";
  return nullptr;
}

bool RunLocked(const char* mutex_name, const SkinDbOpener& open,
               const std::function<void(SQLite::Database&)>& statements) {
  for (int attempt = 0; attempt < kLockedAttempts; ++attempt) {
    // Five attempts have at most four pauses between them, 800 ms of waiting in all.
    if (attempt > 0) {
      std::this_thread::sleep_for(kAttemptPause);
    }
    platform::NamedMutex mutex(mutex_name);
    if (!mutex.Create()) {
      continue;
    }
    // Declared after the mutex, so the connection closes before the claim is given up. A failed
    // open ends the call, unlike a failed claim or statement, which is tried again.
    const std::unique_ptr<SQLite::Database> connection = open();
    if (!connection) {
      return false;
    }
    try {
      // May run up to five times, so the statements must bear repetition or keep their changes in
      // a transaction that rolls back when they throw.
      statements(*connection);
      return true;
    } catch (const std::exception&) {
      // The connection and the claim end with this attempt; the next one starts afresh.
    }
  }
  return false;
}

std::string BuildSkinSelect(std::span<const char* const> optional_columns,
                            const std::string& wanted, const char* table,
                            const std::string& condition) {
  std::string sql = "SELECT id";
  for (const char* column : optional_columns) {
    // The order follows optional_columns, not the wanted text: columns type and name with "name,
    // type" wanted give "SELECT id, type, name". Readers that go by index must count the same way.
    if (wanted.find(column) != std::string::npos) {
      sql += ", ";
      sql += column;
    }
  }
  sql += " FROM ";
  sql += table;
  sql += ' ';
  sql += condition;
  return sql;
}

std::string IdInCondition(const std::vector<int32_t>& ids) {
  return "WHERE id IN (" + JoinIds(ids) + ")";  // "IN ()" matches nothing
}

std::string IdNotInCondition(const std::vector<int32_t>& ids) {
  // Without ids there is nothing to exclude, so the condition is empty and every row matches; ids
  // 3 and 7 give "WHERE id NOT IN (3,7)".
  return ids.empty() ? std::string() : "WHERE id NOT IN (" + JoinIds(ids) + ")";
}

QImage DecodeSkinPicture(const SQLite::Column& column) {
  QImage image;
  // The format is found from the bytes; an empty or undecodable column leaves the image null.
  image.loadFromData(static_cast<const uchar*>(column.getBlob()), column.getBytes());
  return image;
}

bool CreateVeinDb(const std::string& path, const std::string& key) {
  platform::NamedMutex mutex(kStockSkinMutex);
  if (!mutex.Create()) {
    return false;
  }
  try {
    SQLite::Database connection = db::OpenDatabase(path, key);
    connection.exec(
        "CREATE TABLE IF NOT EXISTS veinimages(id INTEGER PRIMARY KEY, name TEXT, basecolor "
        "TEXT, huecolor TEXT, img BLOB, thumbnail BLOB, pos INTEGER)");
    connection.exec("CREATE TABLE IF NOT EXISTS versions(dbver TEXT PRIMARY KEY, skinver TEXT)");
    // On an existing file the tables and their pictures stay, but this row is replaced and its
    // skinver goes back to 1.000.
    connection.exec("REPLACE INTO versions VALUES('1.3', '1.000')");
    return true;
  } catch (const std::exception& error) {
    qWarning().noquote() << "stock skins: cannot create" << QString::fromStdString(path) << ":"
                         << error.what();
    return false;
  }
}

bool MakePrivateFolder(const std::string& folder) {
  // Creates one level only, so the parent must exist already.
  if (::mkdir(folder.c_str(), 0700) == 0) {
    return true;
  }
  struct stat info {};
  // EEXIST is also reported for a plain file of that name, hence the stat; errno is read first
  // because stat may change it.
  return errno == EEXIST && ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace skin
