#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace oldsql {

// One value of an SQLite 2 row: every value is text (numbers keep the text they were written
// with); nullopt is NULL.
using Sqlite2Value = std::optional<std::string>;

// Splits the record bytes of a table row into `column_count` values. The record is
// column_count + 1 little-endian offsets (1, 2 or 3 bytes wide by the record's size) and then
// the values; a value of length 0 is NULL, any other value is text ended by a 0 byte.
// False when the record breaks those rules.
[[nodiscard]] bool DecodeSqlite2Record(std::string_view record, size_t column_count,
                                       std::vector<Sqlite2Value>& values);

}  // namespace oldsql
