#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace oldsql {

// What the reader needs of a table's CREATE statement: the column names in order and which
// column, if any, is the rowid (a column of type exactly INTEGER that is the PRIMARY KEY).
struct Sqlite2TableSchema {
  std::vector<std::string> columns;
  int rowid_column = -1;
};

// Parses the text that sqlite_master keeps for a table ("CREATE TABLE name(...)", as typed:
// quoted names, comments and table constraints allowed). Nullopt when it is no such statement.
[[nodiscard]] std::optional<Sqlite2TableSchema> ParseSqlite2CreateTable(std::string_view sql);

// ASCII case-insensitive equality, as the library compares names and type words.
[[nodiscard]] bool Sqlite2NamesEqual(std::string_view a, std::string_view b);

}  // namespace oldsql
