#pragma once

// What the stock-skin database ("veins/commonvein.db", shared by every account) and the
// user-skin databases ("users/<uid>/skins.db") have in common: opening with the key, the named
// mutex that makes each file single-user across processes and threads, and the SELECT texts.
//
// A mutex is a presence flag, never waited on: an operation holds its database while it holds a
// claim on the database's name that it made itself; a name already claimed means busy.

#include <QImage>

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Database.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace skin {

inline constexpr char kStockSkinMutex[] = "jwtalk_skin_mutex";
inline constexpr char kUserSkinMutex[] = "jwtalk_user_skin_mutex";

// Opens the file (created when absent) and gives it `key`: three tries, each failure logged at
// error level with the path and the try number, then "[final]" and null. The key is not logged.
[[nodiscard]] std::unique_ptr<SQLite::Database> OpenSkinDatabase(const std::string& path,
                                                                 const std::string& key);

using SkinDbOpener = std::function<std::unique_ptr<SQLite::Database>()>;

// The locked attempt: up to five attempts 200 ms apart, each claiming `mutex_name` once, opening
// the database with `open` and running `statements`. A claimed name or a thrown error fails the
// attempt; an open that gives null ends the whole operation at once. True when `statements`
// ran to its end. Blocks the calling thread between attempts.
bool RunLocked(const char* mutex_name, const SkinDbOpener& open,
               const std::function<void(SQLite::Database&)>& statements);

// "SELECT id", then ", <column>" for each of `optional_columns` that `wanted` names (as a
// substring, case-sensitive), then " FROM <table> " and `condition`.
[[nodiscard]] std::string BuildSkinSelect(std::span<const char* const> optional_columns,
                                          const std::string& wanted, const char* table,
                                          const std::string& condition);

// Conditions on the id column, written only from integers: no outside text reaches the SQL.
// With no ids, "IN" matches no row and "NOT IN" is no condition at all (every row).
[[nodiscard]] std::string IdInCondition(const std::vector<int32_t>& ids);
[[nodiscard]] std::string IdNotInCondition(const std::vector<int32_t>& ids);

// A picture column's bytes decoded by any of Qt's readers; the null image when they do not decode.
[[nodiscard]] QImage DecodeSkinPicture(const SQLite::Column& column);

// Creates the stock-skin database at `path` with its two tables and the version row
// ('1.3', '1.000'), claiming its mutex once. False when the name is claimed or SQLite fails.
bool CreateVeinDb(const std::string& path, const std::string& key);

// Creates `folder` (one level) with mode 0700 when it is missing. True when it is there.
bool MakePrivateFolder(const std::string& folder);

}  // namespace skin
