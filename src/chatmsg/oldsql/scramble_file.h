#pragma once

#include <string>

namespace oldsql {

// True when the first 16 bytes of the file, descrambled with the shared table, read
// "SQLite format 3" and a 0 byte: a store written through the scrambling file layer.
[[nodiscard]] bool HoldsScrambledDatabase(const std::string& path);

}  // namespace oldsql
