/*
 * Reads and writes the stock-skin file that the accounts share. Each loader hands its statements
 * to RunLocked, which settles the path first and then opens a connection under the named mutex.
 * Results are collected in variables outside the lambda and returned after the lock is released.
 * LoadVeinIds is built on LoadVeins, while the version text has its own small queries.
 */
#include "skin/palette/vein_database.h"

#include "skin/color_text.h"
#include "skin/palette/skin_database.h"

#include <QDebug>

#include <SQLiteCpp/Statement.h>

#include <array>
#include <filesystem>

namespace skin {
namespace {

// LoadVeins reads result columns in this order, whatever order the caller names them in. A caller
// that lists pos before img still gets id at 0, name 1, basecolor 2, huecolor 3, img 4, thumbnail
// 5 and pos 6.
constexpr std::array<const char*, 6> kOptionalColumns = {"name", "basecolor", "huecolor",
                                                         "img",  "thumbnail", "pos"};

}  // namespace

VeinDatabase::VeinDatabase(std::string app_data, std::string key)
    : app_data_(std::move(app_data)), key_(std::move(key)) {}

std::string VeinDatabase::GetVeinDbPath() {
  // Held over the check and the creation, so that two threads do not both try to make the file.
  const std::lock_guard lock(path_mutex_);
  if (path_.empty()) {
    const std::string folder = app_data_ + "/veins";
    const std::string path = folder + "/commonvein.db";
    std::error_code error;
    // The error code keeps exists from throwing; a failed check counts as a missing file. The
    // folder must be there before the database can be created in it.
    if (std::filesystem::exists(path, error) ||
        (MakePrivateFolder(folder) && CreateVeinDb(path, key_))) {
      path_ = path;
    }
  }
  return path_;
}

std::unique_ptr<SQLite::Database> VeinDatabase::OpenVeinDb(const std::string& path) const {
  return path.empty() ? nullptr : OpenSkinDatabase(path, key_);
}

bool VeinDatabase::RunLocked(const std::function<void(SQLite::Database&)>& statements) {
  // The path first: making a missing file claims the same mutex, which the attempt would hold.
  const std::string path = GetVeinDbPath();
  // The qualifier is needed: a plain RunLocked would name this member instead of the namespace's
  // function.
  return skin::RunLocked(
      kStockSkinMutex, [&] { return OpenVeinDb(path); }, statements);
}

// Column names are matched by a case-sensitive text search in `columns`, so they must be written
// in lower case to be read.
bool VeinDatabase::LoadVeins(std::map<int32_t, SkinRecord>& map, const std::string& columns,
                             const std::string& condition, bool raw) {
  const std::string sql = BuildSkinSelect(kOptionalColumns, columns, "veinimages", condition);
  const bool loaded = RunLocked([&](SQLite::Database& connection) {
    SQLite::Statement query(connection, sql);
    while (query.executeStep()) {
      SkinRecord record;
      int index = 0;
      record.stock_id = query.getColumn(index++).getInt();
      for (const char* column : kOptionalColumns) {
        if (columns.find(column) == std::string::npos) {
          continue;
        }
        const SQLite::Column value = query.getColumn(index++);
        // A std::string makes the comparisons below compare text; two const char pointers would
        // compare addresses.
        const std::string name = column;
        if (name == "name") {
          record.name = value.getString();
        } else if (name == "basecolor") {
          ParseColorText(value.getString(), record.base_color);
        } else if (name == "huecolor") {
          ParseColorText(value.getString(), record.hue_color);
        } else if (name == "img" && raw) {
          // getString takes the column's byte length, so zero bytes within the picture are kept.
          record.picture_bytes = value.getString();
        } else if (name == "img") {
          record.picture = DecodeSkinPicture(value);
        } else if (name == "thumbnail" && raw) {
          record.thumbnail_bytes = value.getString();
        } else if (name == "thumbnail") {
          record.thumbnail = DecodeSkinPicture(value);
        } else {
          record.position = value.getInt();
        }
      }
      // The first entry of an id wins, so rows met again in a repeated attempt do no harm. A
      // failed load can leave the rows read so far in the map.
      map.try_emplace(record.stock_id, std::move(record));
    }
  });
  if (!loaded) {
    qInfo() << "load vein property fail";
  }
  return loaded;
}

bool VeinDatabase::LoadVeinIds(std::set<int32_t>& ids) {
  std::map<int32_t, SkinRecord> rows;
  // "ID" matches none of the optional column names, so only column 0 is read and no picture is
  // decoded.
  const bool loaded = LoadVeins(rows, "ID", std::string(), false);
  for (const auto& row : rows) {
    ids.insert(row.first);
  }
  return loaded;
}

// An empty answer means either no row or a failed read; only the failure is logged.
std::string VeinDatabase::LoadSkinVersion() {
  std::string version;
  const bool loaded = RunLocked([&](SQLite::Database& connection) {
    SQLite::Statement query(connection, "SELECT skinver FROM versions");
    if (query.executeStep()) {
      version = query.getColumn(0).getString();
    }
  });
  if (!loaded) {
    qInfo() << "load skin ver fail";
  }
  return version;
}

bool VeinDatabase::SaveSkinVersion(const std::string& version) {
  return RunLocked([&](SQLite::Database& connection) {
    // An UPDATE adds no row: on an empty table it stores nothing and raises no error.
    SQLite::Statement update(connection, "UPDATE versions SET skinver = ?");
    update.bind(1, version);
    update.exec();
  });
}

}  // namespace skin
