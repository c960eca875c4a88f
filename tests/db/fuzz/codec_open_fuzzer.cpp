// Opens fuzzed databases through the page codec. The input is the plain file; it is encrypted
// page by page at the page size its own header names, so SQLite (and the codec's reads of the
// header before the page size is known) see the fuzzer's bytes after decryption.
#include "db/database.h"
#include "db/page_cipher.h"

#include <SQLiteCpp/Statement.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr char kKey[] = "q4tn_p@2!";

std::size_t PageSizeOf(const std::vector<std::uint8_t>& file) {
  if (file.size() < 18) {
    return 512;
  }
  const std::size_t value = (std::size_t{file[16]} << 8) | file[17];
  const std::size_t size = value == 1 ? 65536 : value;
  return size >= 512 && (size & (size - 1)) == 0 ? size : 512;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static db::PageCipher cipher(db::PageCipher::DeriveKey(kKey));
  static const std::string path = "/tmp/zarn-codec-fuzz-" + std::to_string(::getpid()) + ".db";
  std::vector<std::uint8_t> file(data, data + size);
  const std::size_t page_size = PageSizeOf(file);
  file.resize((file.size() + page_size - 1) / page_size * page_size);
  for (std::size_t n = 0; n < file.size() / page_size; ++n) {
    cipher.EncryptPage(static_cast<std::uint32_t>(n + 1), &file[n * page_size],
                       &file[n * page_size], page_size);
  }
  std::remove((path + "-journal").c_str());
  if (std::FILE* out = std::fopen(path.c_str(), "wb")) {
    std::fwrite(file.data(), 1, file.size(), out);
    std::fclose(out);
  }
  try {
    SQLite::Database db = db::OpenDatabase(path, kKey);
    SQLite::Statement check(db, "PRAGMA integrity_check");
    while (check.executeStep()) {
    }
    SQLite::Statement tables(db, "SELECT name FROM sqlite_master WHERE type='table'");
    std::vector<std::string> names;
    while (tables.executeStep()) {
      names.push_back(tables.getColumn(0).getString());
    }
    for (std::string name : names) {
      for (std::size_t at = name.find('"'); at != std::string::npos; at = name.find('"', at + 2)) {
        name.insert(at, 1, '"');  // a quoted identifier doubles its quotes
      }
      SQLite::Statement rows(db, "SELECT * FROM \"" + name + "\"");
      while (rows.executeStep()) {
      }
    }
    db.exec("CREATE TABLE IF NOT EXISTS fuzz_written(x); INSERT INTO fuzz_written VALUES (1)");
  } catch (const SQLite::Exception&) {
    // Damaged input is expected to fail; only crashes and sanitizer reports count.
  }
  return 0;
}
