/*
 * Opens an SQLite 2 store and hands out readers for its tables. Open runs ReadHeader before
 * ReadSchema, because the header sets the byte order with which the schema pages, and later the
 * table pages, are read. ReadSchema reads the schema with the same Sqlite2TableReader that serves
 * ordinary tables and keeps its entries in memory, where OpenTable looks up a table's root page
 * and CREATE statement. A reader then pulls entries from its cursor and decodes them into rows.
 */
#include "chatmsg/oldsql/sqlite2_database.h"

#include "chatmsg/oldsql/sqlite2_schema.h"

#include <cstdlib>
#include <cstring>

namespace oldsql {

namespace {

// 47 characters and the 0 byte after them: the library compares them as a C string.
constexpr char kHeaderText[] = "** This file contains an SQLite 2.1 database **";
constexpr uint8_t kMagicLittleEndian[4] = {0x28, 0x75, 0xE3, 0xDA};
constexpr uint8_t kMagicBigEndian[4] = {0xDA, 0xE3, 0x75, 0x28};
// Directly behind the header text: 47 characters and the 0 byte fill offsets 0 to 47.
constexpr size_t kMagicOffset = 48;
constexpr size_t kFileFormatOffset = 64;
constexpr uint32_t kNewestFileFormat = 4;
constexpr uint32_t kSchemaRootPage = 2;
constexpr size_t kSchemaColumns = 5;  // type, name, tbl_name, rootpage, sql

Sqlite2Error Malformed(const std::string& detail) {
  return {Sqlite2ErrorCode::kMalformed, std::string(kSqlite2Malformed) + " (" + detail + ")"};
}

}  // namespace

Sqlite2TableReader::Sqlite2TableReader(const Sqlite2Pager& pager, uint32_t root_page,
                                       bool big_endian, std::vector<std::string> columns,
                                       int rowid_column)
    : cursor_(pager, root_page, big_endian),
      columns_(std::move(columns)),
      rowid_column_(rowid_column) {}

// The position found here is also the index into Sqlite2Row::values, as both follow the column
// order of the table.
int Sqlite2TableReader::ColumnIndex(std::string_view name) const {
  for (size_t i = 0; i < columns_.size(); ++i) {
    if (Sqlite2NamesEqual(columns_[i], name)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// A bad record ends the reading for good: record_error_ stays set, so later calls answer false
// without moving the cursor.
bool Sqlite2TableReader::Next(Sqlite2Row& row) {
  if (record_error_ || !cursor_.Next(entry_)) {
    return false;
  }
  if (!DecodeSqlite2Record(entry_.data, columns_.size(), row.values)) {
    record_error_ = Malformed("bad record of rowid " + std::to_string(entry_.rowid));
    return false;
  }
  row.rowid = entry_.rowid;
  if (rowid_column_ >= 0) {
    // The record keeps NULL for the rowid alias; the value is the key.
    row.values[static_cast<size_t>(rowid_column_)] = std::to_string(entry_.rowid);
  }
  return true;
}

// Empty after a normal end, which is how a caller tells that from a failure once Next has answered
// false.
const std::optional<Sqlite2Error>& Sqlite2TableReader::error() const {
  return record_error_ ? record_error_ : cursor_.error();
}

std::unique_ptr<Sqlite2Database> Sqlite2Database::Open(const std::string& path,
                                                       Sqlite2Error& error) {
  std::unique_ptr<Sqlite2Database> database(new Sqlite2Database());
  database->pager_ = Sqlite2Pager::Open(path, error);
  if (!database->pager_) {
    return nullptr;
  }
  // A zero-length file is an empty store for the library: no header to check, no tables.
  if (database->pager_->page_count() == 0) {
    // With schema_ left empty, OpenTable answers kNoSuchTable for such a store.
    return database;
  }
  if (!database->ReadHeader(error) || !database->ReadSchema(error)) {
    return nullptr;
  }
  return database;
}

bool Sqlite2Database::ReadHeader(Sqlite2Error& error) {
  Sqlite2Page page;
  if (!pager_->ReadPage(1, page, error)) {
    return false;
  }
  if (std::memcmp(page.data(), kHeaderText, sizeof kHeaderText) != 0) {
    error = {Sqlite2ErrorCode::kNotADatabase, kSqlite2NotADatabase};
    return false;
  }
  if (std::memcmp(page.data() + kMagicOffset, kMagicLittleEndian, 4) == 0) {
    big_endian_ = false;
  } else if (std::memcmp(page.data() + kMagicOffset, kMagicBigEndian, 4) == 0) {
    big_endian_ = true;
  } else {
    error = {Sqlite2ErrorCode::kNotADatabase, kSqlite2NotADatabase};
    return false;
  }
  // The number is stored in the file's own byte order: bytes 4, 0, 0, 0 are format 4 in a
  // little-endian store, but 67108864 in a big-endian one, which is refused below.
  const uint8_t* f = page.data() + kFileFormatOffset;
  const uint32_t format =
      big_endian_ ? (uint32_t{f[0]} << 24) | (uint32_t{f[1]} << 16) | (uint32_t{f[2]} << 8) | f[3]
                  : uint32_t{f[0]} | (uint32_t{f[1]} << 8) | (uint32_t{f[2]} << 16) |
                        (uint32_t{f[3]} << 24);
  // 0 is a store that was never used; 1 to 3 are older formats whose table records are laid out
  // the same way.
  if (format > kNewestFileFormat) {
    error = {Sqlite2ErrorCode::kUnsupportedFormat, "unsupported file format"};
    return false;
  }
  return true;
}

bool Sqlite2Database::ReadSchema(Sqlite2Error& error) {
  // A store of one page has an empty schema.
  if (pager_->page_count() < kSchemaRootPage) {
    return true;
  }
  // The schema table's own layout is fixed and therefore given here instead of parsed; -1 says
  // that no column stands for the rowid.
  Sqlite2TableReader reader(*pager_, kSchemaRootPage, big_endian_,
                            {"type", "name", "tbl_name", "rootpage", "sql"}, -1);
  Sqlite2Row row;
  while (reader.Next(row)) {
    static_assert(kSchemaColumns == 5);
    SchemaEntry entry;
    entry.type = row.values[0].value_or("");
    entry.name = row.values[1].value_or("");
    const long long root = std::atoll(row.values[3].value_or("0").c_str());
    // Checked before the cast to 32 bits, which would turn 4294967296 into 0. A NULL root page
    // reads as 0 and passes, so the message below dereferences only a value that is present.
    if (root < 0 || root > UINT32_MAX) {
      error = Malformed("schema entry " + entry.name + " has root page " + *row.values[3]);
      return false;
    }
    entry.root_page = static_cast<uint32_t>(root);
    entry.sql = row.values[4].value_or("");
    schema_.push_back(std::move(entry));
  }
  // The loop also ends on a read error; without this test a damaged schema would pass for a
  // shorter one.
  if (reader.error()) {
    error = *reader.error();
    return false;
  }
  return true;
}

std::unique_ptr<Sqlite2TableReader> Sqlite2Database::OpenTable(std::string_view name,
                                                               Sqlite2Error& error) const {
  for (const SchemaEntry& entry : schema_) {
    if (entry.type != "table" || !Sqlite2NamesEqual(entry.name, name)) {
      continue;
    }
    // Parsed only when the table is asked for, so an unreadable statement of another table does
    // not stop the store from opening.
    const auto schema = ParseSqlite2CreateTable(entry.sql);
    if (!schema) {
      error = Malformed("cannot read the CREATE statement of table " + entry.name);
      return nullptr;
    }
    // Page 1 carries the file header, and 0 is what a NULL root page became in ReadSchema; neither
    // can be the root of a table.
    if (entry.root_page < kSchemaRootPage) {
      error =
          Malformed("table " + entry.name + " has root page " + std::to_string(entry.root_page));
      return nullptr;
    }
    return std::make_unique<Sqlite2TableReader>(*pager_, entry.root_page, big_endian_,
                                                schema->columns, schema->rowid_column);
  }
  error = {Sqlite2ErrorCode::kNoSuchTable, "no such table: " + std::string(name)};
  return nullptr;
}

}  // namespace oldsql
