#pragma once

#include "skin/palette/skin_entry.h"

#include <SQLiteCpp/Database.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace skin {

// The stock-skin database "<app data>/veins/commonvein.db": table veinimages (id, name,
// basecolor, huecolor, img, thumbnail, pos) and the one-row table versions (dbver, skinver).
// One file serves every account. Each operation claims "jwtalk_skin_mutex" with the locked
// attempt of skin_database.h and closes its connection before it returns.
//
// Threads: any thread; the stock-skin synchronisation writes from a worker while the UI thread
// reads. The mutex is what keeps them apart.
class VeinDatabase {
 public:
  // `app_data` is the application-data folder; `key` the database's passphrase (never logged).
  VeinDatabase(std::string app_data, std::string key);

  // The database's path, cached once computed; the file (and the folder "veins", mode 0700) is
  // created when missing. Empty when it cannot be created: the next call tries again.
  [[nodiscard]] std::string GetVeinDbPath();
  [[nodiscard]] std::unique_ptr<SQLite::Database> OpenVeinDb(const std::string& path) const;

  // Reads the rows that `condition` selects into `map` (stock id to record), keeping entries
  // already there. `columns` names the wanted columns besides id; `raw` keeps the picture
  // columns' bytes instead of decoding them. Logs "load vein property fail" after five failed
  // attempts. `condition` is SQL: callers build it from integers only (skin_database.h).
  bool LoadVeins(std::map<int32_t, SkinRecord>& map, const std::string& columns,
                 const std::string& condition, bool raw);
  bool LoadVeinIds(std::set<int32_t>& ids);
  // The skinver text, or empty.
  [[nodiscard]] std::string LoadSkinVersion();
  bool SaveSkinVersion(const std::string& version);

  // Runs `statements` on the open database under the mutex (the locked attempt).
  bool RunLocked(const std::function<void(SQLite::Database&)>& statements);

 private:
  const std::string app_data_;
  const std::string key_;
  std::mutex path_mutex_;
  std::string path_;  // guarded by path_mutex_
};

}  // namespace skin
