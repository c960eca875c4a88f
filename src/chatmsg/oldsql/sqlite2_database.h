#pragma once

#include "chatmsg/oldsql/sqlite2_error.h"
#include "chatmsg/oldsql/sqlite2_pager.h"
#include "chatmsg/oldsql/sqlite2_record.h"
#include "chatmsg/oldsql/sqlite2_table_cursor.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace oldsql {

// One row of a table: its rowid and its values in column order. The rowid column (INTEGER
// PRIMARY KEY) holds the rowid in decimal, as the library returns it.
struct Sqlite2Row {
  int32_t rowid = 0;
  std::vector<Sqlite2Value> values;
};

// Reads the rows of one table in ascending rowid order (what "ORDER BY rowid" gives).
// Not thread-safe; the database must outlive it.
class Sqlite2TableReader {
 public:
  Sqlite2TableReader(const Sqlite2Pager& pager, uint32_t root_page, bool big_endian,
                     std::vector<std::string> columns, int rowid_column);

  [[nodiscard]] const std::vector<std::string>& columns() const { return columns_; }
  // Index of the named column (ASCII case ignored), or -1.
  [[nodiscard]] int ColumnIndex(std::string_view name) const;

  // The next row; false at the end or on an error (then error() says which).
  [[nodiscard]] bool Next(Sqlite2Row& row);
  [[nodiscard]] const std::optional<Sqlite2Error>& error() const;

 private:
  Sqlite2TableCursor cursor_;
  std::vector<std::string> columns_;
  int rowid_column_;
  Sqlite2TableEntry entry_;
  std::optional<Sqlite2Error> record_error_;
};

// A read-only SQLite 2.8 store: checks the header of page 1 (text, byte order, file format)
// and reads the schema table, as the library does when it opens a file. A rollback journal
// left beside the file is played back in the reader's view only (see Sqlite2Pager).
// Not thread-safe; one owner.
class Sqlite2Database {
 public:
  // Null, with `error` filled, when the file is no SQLite 2 store or its schema is damaged.
  [[nodiscard]] static std::unique_ptr<Sqlite2Database> Open(const std::string& path,
                                                             Sqlite2Error& error);

  // A reader of the table `name` (ASCII case ignored); null with `error` when there is none.
  [[nodiscard]] std::unique_ptr<Sqlite2TableReader> OpenTable(std::string_view name,
                                                              Sqlite2Error& error) const;

  [[nodiscard]] const Sqlite2Pager& pager() const { return *pager_; }
  [[nodiscard]] bool big_endian() const { return big_endian_; }

 private:
  struct SchemaEntry {
    std::string type;
    std::string name;
    uint32_t root_page = 0;
    std::string sql;
  };

  Sqlite2Database() = default;
  [[nodiscard]] bool ReadHeader(Sqlite2Error& error);
  [[nodiscard]] bool ReadSchema(Sqlite2Error& error);

  std::unique_ptr<Sqlite2Pager> pager_;
  bool big_endian_ = false;
  std::vector<SchemaEntry> schema_;
};

}  // namespace oldsql
