#pragma once

#include <string>

namespace oldsql {

// Why a read of an SQLite 2 store failed. The messages follow the old library's own texts where
// it has one, so that a report reads like what the old client would have logged.
enum class Sqlite2ErrorCode {
  kCannotOpen,         // the file (or its journal) cannot be opened or read
  kNotADatabase,       // page 1 does not carry the SQLite 2 header
  kUnsupportedFormat,  // a file or journal format this reader does not know
  kMalformed,          // a page, cell, chain or record breaks the format's rules
  kNoSuchTable,        // the schema has no table of the asked name
};

struct Sqlite2Error {
  Sqlite2ErrorCode code = Sqlite2ErrorCode::kMalformed;
  std::string message;
};

// The old library's texts.
inline constexpr char kSqlite2NotADatabase[] = "file is encrypted or is not a database";
inline constexpr char kSqlite2Malformed[] = "database disk image is malformed";

}  // namespace oldsql
