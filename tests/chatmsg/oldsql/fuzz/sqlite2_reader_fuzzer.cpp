// Feeds mutated SQLite 2 stores, with or without a rollback journal, to the reader. Input:
// one flag byte; when its low bit is set, 4 little-endian bytes give the store's length and
// the rest after the store is its journal; otherwise everything after the flag is the store.
#include "chatmsg/oldsql/sqlite2_database.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const std::string& WorkFolder() {
  static const std::string folder = [] {
    char pattern[] = "/tmp/sqlite2-fuzz-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) {
      std::abort();
    }
    return std::string(made);
  }();
  return folder;
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    std::abort();
  }
  if (size > 0 && std::fwrite(data, 1, size, file) != size) {
    std::abort();
  }
  std::fclose(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) {
    return 0;
  }
  const bool with_journal = (data[0] & 1) != 0;
  ++data;
  --size;
  size_t store_size = size;
  if (with_journal) {
    if (size < 4) {
      return 0;
    }
    store_size =
        data[0] | (size_t{data[1]} << 8) | (size_t{data[2]} << 16) | (size_t{data[3]} << 24);
    data += 4;
    size -= 4;
    if (store_size > size) {
      store_size = size;
    }
  }
  const std::string store = WorkFolder() + "/store.db";
  WriteFile(store, data, store_size);
  if (with_journal) {
    WriteFile(store + "-journal", data + store_size, size - store_size);
  } else {
    unlink((store + "-journal").c_str());
  }

  oldsql::Sqlite2Error error;
  auto database = oldsql::Sqlite2Database::Open(store, error);
  if (!database) {
    return 0;
  }
  for (const char* table_name : {"Message", "Settings", "Contact"}) {
    auto table = database->OpenTable(table_name, error);
    if (!table) {
      continue;
    }
    oldsql::Sqlite2Row row;
    while (table->Next(row)) {
      // Every row must have exactly the table's columns.
      if (row.values.size() != table->columns().size()) {
        std::abort();
      }
    }
  }
  return 0;
}
