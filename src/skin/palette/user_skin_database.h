#pragma once

#include "skin/palette/skin_entry.h"

#include <SQLiteCpp/Database.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace skin {

// One account's skin database "<app data>/users/<uid>/skins.db", table skins with the ten
// columns (id, type, isdelete, name, basecolor, huecolor, img, thumbnail, system_id,
// display_type) in this order: rows are inserted by position. The table is created when the
// file opens. Each operation claims "jwtalk_user_skin_mutex" with the locked attempt of
// skin_database.h. UI thread.
class UserSkinDatabase {
 public:
  explicit UserSkinDatabase(std::string app_data);

  // -1: no user; every operation then fails. `key` is the account's passphrase.
  void SetUser(int64_t user_id, std::string key);
  [[nodiscard]] int64_t user_id() const { return user_id_; }

  // Cached once built; the folders "users" and "<uid>" (mode 0700) are made on the way. Empty
  // while there is no user.
  [[nodiscard]] std::string GetUserDbPath();
  [[nodiscard]] std::unique_ptr<SQLite::Database> OpenUserDb(const std::string& path) const;
  [[nodiscard]] std::unique_ptr<SQLite::Database> OpenUserDb() {
    return OpenUserDb(GetUserDbPath());
  }

  // Reads the rows that `condition` selects into `map` (id to entry), keeping entries already
  // there; pictures are decoded. Logs "load userskin property fail" after five failed attempts.
  // `condition` is SQL: callers build it from integers only (skin_database.h).
  bool LoadUserSkins(std::map<int32_t, SkinEntry>& map, const std::string& columns,
                     const std::string& condition);

  bool RunLocked(const std::function<void(SQLite::Database&)>& statements);

  // Inserts one row (id assigned by SQLite) on an open connection; answers the new id.
  static int32_t InsertSkin(SQLite::Database& connection, const SkinEntry& entry);

 private:
  const std::string app_data_;
  int64_t user_id_ = -1;
  std::string key_;
  std::string path_;
};

}  // namespace skin
