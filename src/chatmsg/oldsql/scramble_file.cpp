/*
 * Tells a scrambled SQLite 3 store from other files by descrambling its first 16 bytes in memory.
 */
#include "chatmsg/oldsql/scramble_file.h"

#include "db/scramble_table.h"

#include <array>
#include <cstring>
#include <fstream>
#include <span>

namespace oldsql {

bool HoldsScrambledDatabase(const std::string& path) {
  // 15 characters and the closing 0 byte fill the 16.
  static constexpr char kSqlite3Header[16] = "SQLite format 3";
  std::array<std::byte, 16> head{};
  std::ifstream in(path, std::ios::binary);
  // A missing or shorter file ends here.
  if (!in.read(reinterpret_cast<char*>(head.data()), head.size())) {
    return false;
  }
  db::XorWithScrambleTable(head, 0);
  return std::memcmp(head.data(), kSqlite3Header, sizeof kSqlite3Header) == 0;
}

}  // namespace oldsql
