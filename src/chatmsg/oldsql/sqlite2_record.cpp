/*
 * Turns the packed bytes of one row into column values by reading the offset table at the front
 * and cutting out the text between neighbouring offsets.
 */
#include "chatmsg/oldsql/sqlite2_record.h"

#include <cstdint>

namespace oldsql {

bool DecodeSqlite2Record(std::string_view record, size_t column_count,
                         std::vector<Sqlite2Value>& values) {
  const size_t size = record.size();
  const size_t width = size < 256 ? 1 : size < 65536 ? 2 : 3;
  if (size < width * (column_count + 1)) {
    return false;
  }
  auto offset_at = [&](size_t i) {
    size_t value = 0;
    for (size_t b = 0; b < width; ++b) {
      value |= size_t{static_cast<uint8_t>(record[i * width + b])} << (8 * b);
    }
    return value;
  };
  values.resize(column_count);
  size_t begin = offset_at(0);
  for (size_t i = 0; i < column_count; ++i) {
    const size_t end = offset_at(i + 1);
    // Values decoded before a bad offset stay in `values`, so it means nothing after false.
    if (end < begin || end > size) {
      return false;
    }
    if (begin == end) {
      // For "hi" and NULL the offsets are 3, 6, 6. An empty string still has its 0 byte, so its
      // length is 1 and it is not NULL.
      values[i].reset();
    } else {
      // The library hands out the value as a C string, so it ends at its first 0 byte.
      std::string_view text = record.substr(begin, end - begin);
      values[i].emplace(text.substr(0, text.find('\0')));
    }
    begin = end;
  }
  return true;
}

}  // namespace oldsql
