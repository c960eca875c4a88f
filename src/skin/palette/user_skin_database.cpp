/*
 * Keeps one account's skins in a database of its own. SetUser chooses the account and key, the
 * path is worked out on first use, and reads go through RunLocked, which opens the file and makes
 * sure the table exists. Without a user there is no path, so no connection is opened and the
 * operation fails at once.
 */
#include "skin/palette/user_skin_database.h"

#include "skin/color_text.h"
#include "skin/palette/skin_database.h"

#include <QDebug>

#include <SQLiteCpp/Statement.h>

#include <array>

namespace skin {
namespace {

// This order is both the order of the SELECT and the order in which LoadUserSkins reads the
// results. Names are matched as substrings, so asking for "display_type" also selects "type"; both
// sides use the same test and stay aligned.
constexpr std::array<const char*, 9> kOptionalColumns = {"type",      "isdelete",  "name",
                                                         "basecolor", "huecolor",  "img",
                                                         "thumbnail", "system_id", "display_type"};

void ReadColumn(const std::string& name, const SQLite::Column& value, SkinEntry& entry) {
  SkinRecord& record = entry.record;
  if (name == "type") {
    entry.type = value.getInt();
  } else if (name == "isdelete") {
    entry.deleted = value.getInt() != 0;
  } else if (name == "name") {
    record.name = value.getString();
  } else if (name == "basecolor") {
    ParseColorText(value.getString(), record.base_color);
  } else if (name == "huecolor") {
    ParseColorText(value.getString(), record.hue_color);
  } else if (name == "img") {
    record.picture = DecodeSkinPicture(value);
  } else if (name == "thumbnail") {
    record.thumbnail = DecodeSkinPicture(value);
  } else if (name == "system_id") {
    record.stock_id = value.getInt();
  } else {
    record.display_type = value.getInt();
  }
}

}  // namespace

UserSkinDatabase::UserSkinDatabase(std::string app_data) : app_data_(std::move(app_data)) {}

void UserSkinDatabase::SetUser(int64_t user_id, std::string key) {
  // The cached path belongs to one account and is dropped when the id changes; the key is replaced
  // on each call, even for the same user.
  if (user_id != user_id_) {
    path_.clear();
  }
  user_id_ = user_id;
  key_ = std::move(key);
}

std::string UserSkinDatabase::GetUserDbPath() {
  if (path_.empty() && user_id_ != -1) {
    const std::string users = app_data_ + "/users";
    const std::string folder = users + "/" + std::to_string(user_id_);
    // Each call creates one level only, so the parent must come first. When either fails, path_
    // stays empty and the next call tries again.
    if (MakePrivateFolder(users) && MakePrivateFolder(folder)) {
      path_ = folder + "/skins.db";
    }
  }
  return path_;
}

std::unique_ptr<SQLite::Database> UserSkinDatabase::OpenUserDb(const std::string& path) const {
  if (path.empty()) {
    return nullptr;
  }
  std::unique_ptr<SQLite::Database> connection = OpenSkinDatabase(path, key_);
  if (connection) {
    // Run at each open, so later statements can count on the table, even in a file just created.
    try {
      connection->exec(
          "CREATE TABLE IF NOT EXISTS skins(id INTEGER PRIMARY KEY, type INTEGER, isdelete "
          "INTEGER, name TEXT, basecolor TEXT, huecolor TEXT, img BLOB, thumbnail BLOB, "
          "system_id INTEGER, display_type INTEGER)");
    } catch (const std::exception& error) {
      qCritical().noquote() << error.what() << "db filename:" << QString::fromStdString(path);
      // Null ends the whole locked operation, while an error thrown inside the statements would
      // only fail one attempt.
      return nullptr;
    }
  }
  return connection;
}

bool UserSkinDatabase::RunLocked(const std::function<void(SQLite::Database&)>& statements) {
  // The qualifier is needed: a plain RunLocked would find this member and not the shared function.
  return skin::RunLocked(
      kUserSkinMutex, [this] { return OpenUserDb(); }, statements);
}

bool UserSkinDatabase::LoadUserSkins(std::map<int32_t, SkinEntry>& map, const std::string& columns,
                                     const std::string& condition) {
  const std::string sql = BuildSkinSelect(kOptionalColumns, columns, "skins", condition);
  const bool loaded = RunLocked([&](SQLite::Database& connection) {
    SQLite::Statement query(connection, sql);
    while (query.executeStep()) {
      SkinEntry entry;
      int index = 0;
      entry.id = query.getColumn(index++).getInt();
      for (const char* column : kOptionalColumns) {
        // The index moves only past columns that were selected, so it must be advanced under the
        // same condition that built the SELECT.
        if (columns.find(column) != std::string::npos) {
          ReadColumn(column, query.getColumn(index++), entry);
        }
      }
      // An id already in the map keeps its entry, so a repeated attempt adds no duplicates. Rows
      // read before an error stay in the map even when the result is false.
      map.try_emplace(entry.id, std::move(entry));
    }
  });
  if (!loaded) {
    qInfo() << "load userskin property fail";
  }
  return loaded;
}

int32_t UserSkinDatabase::InsertSkin(SQLite::Database& connection, const SkinEntry& entry) {
  const SkinRecord& record = entry.record;
  SQLite::Statement insert(connection,
                           "INSERT INTO skins VALUES (NULL, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  insert.bind(1, entry.type);
  insert.bind(2, entry.deleted ? 1 : 0);
  insert.bind(3, record.name);
  insert.bind(4, FormatColorText(record.base_color));
  insert.bind(5, FormatColorText(record.hue_color));
  insert.bind(6, record.picture_bytes);
  insert.bind(7, record.thumbnail_bytes);
  insert.bind(8, record.stock_id);
  insert.bind(9, record.display_type);
  insert.exec();
  return static_cast<int32_t>(connection.getLastInsertRowid());
}

}  // namespace skin
