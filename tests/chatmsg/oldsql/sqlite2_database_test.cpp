#include "chatmsg/oldsql/sqlite2_database.h"

#include "support/fixtures.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdint>
#include <string>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZARN_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ZARN_TEST_ASAN 1
#endif
#ifndef ZARN_TEST_ASAN
#define ZARN_TEST_ASAN 0
#endif

#if ZARN_TEST_ASAN
// The sanitizer runtime's count of live heap bytes (its interface header is not installed
// with every compiler).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

using oldsql::Sqlite2Database;
using oldsql::Sqlite2Error;
using oldsql::Sqlite2ErrorCode;
using oldsql::Sqlite2Row;
using testing_support::CopyFixture;
using testing_support::ReadFileBytes;
using testing_support::SharedFixturePath;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

std::filesystem::path Fixture(const std::string& name) {
  return SharedFixturePath("sqlite2/" + name);
}

// The fixtures' expected files: values joined by tabs, each row ended by a line feed, NULL as
// \N, and backslash, tab and line feed escaped, byte for byte.
void AppendEscaped(std::string& out, const oldsql::Sqlite2Value& value) {
  if (!value) {
    out += "\\N";
    return;
  }
  for (const char c : *value) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
}

// Every row of Message in rowid order in the expected files' form; the error text on failure.
std::string DumpMessageTable(const std::filesystem::path& path) {
  Sqlite2Error error;
  auto database = Sqlite2Database::Open(path.string(), error);
  if (!database) {
    return "open failed: " + error.message;
  }
  auto table = database->OpenTable("Message", error);
  if (!table) {
    return "no table: " + error.message;
  }
  std::string out;
  Sqlite2Row row;
  while (table->Next(row)) {
    for (size_t i = 0; i < row.values.size(); ++i) {
      if (i > 0) {
        out += '\t';
      }
      AppendEscaped(out, row.values[i]);
    }
    out += '\n';
  }
  if (table->error()) {
    return out + "read failed: " + table->error()->message;
  }
  return out;
}

TEST(Sqlite2Database, ReadsEveryGenuineStoreExactlyAsTheOldLibraryReturnsIt) {
  // history-small: every kind of value and payload size; history-other: a deep tree with
  // negative and extreme ids, freed pages full of deleted rows, a dropped table and a multi-line
  // CREATE statement; hot-journal: an interrupted transaction whose journal must be rolled back
  // in the reader's view.
  struct Case {
    const char* store;
    const char* journal;
    const char* expected;
  };
  const Case cases[] = {
      {"history-small.db", nullptr, "history-small.expected.tsv"},
      {"history-other.db", nullptr, "history-other.expected.tsv"},
      {"hot-journal.db", "hot-journal.db-journal", "hot-journal.expected.tsv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.store);
    TempDir dir;
    const auto store = CopyFixture(Fixture(c.store), dir.path());
    if (c.journal != nullptr) {
      CopyFixture(Fixture(c.journal), dir.path());
    }
    const std::string store_before = ReadFileBytes(store);
    EXPECT_EQ(DumpMessageTable(store), ReadFileBytes(Fixture(c.expected)));
    // Reading never writes: the store and its journal stay as they were.
    EXPECT_EQ(ReadFileBytes(store), store_before);
    if (c.journal != nullptr) {
      EXPECT_EQ(ReadFileBytes(dir / c.journal), ReadFileBytes(Fixture(c.journal)));
    }
  }
}

TEST(Sqlite2Database, WithoutItsJournalTheInterruptedStoreShowsUncommittedRows) {
  // The same file read blind shows what the journal protects against: rows of the killed
  // transaction, and a tree that no longer holds together.
  TempDir dir;
  const auto store = CopyFixture(Fixture("hot-journal.db"), dir.path());
  const std::string dump = DumpMessageTable(store);
  EXPECT_NE(dump.find("UNCOMMITTED-"), std::string::npos);
  EXPECT_NE(dump.find("read failed: database disk image is malformed"), std::string::npos);
}

TEST(Sqlite2Database, RejectsAFileThatIsNotAStoreWithTheLibrarysMessage) {
  TempDir dir;
  Sqlite2Error error;
  EXPECT_EQ(Sqlite2Database::Open(CopyFixture(Fixture("not-a-db.db"), dir.path()), error), nullptr);
  EXPECT_EQ(error.code, Sqlite2ErrorCode::kNotADatabase);
  EXPECT_EQ(error.message, "file is encrypted or is not a database");

  EXPECT_EQ(Sqlite2Database::Open((dir / "missing.db").string(), error), nullptr);
  EXPECT_EQ(error.code, Sqlite2ErrorCode::kCannotOpen);
}

TEST(Sqlite2Database, TruncatedStoreOpensButReadingMessageReportsMalformed) {
  TempDir dir;
  const auto store = CopyFixture(Fixture("truncated.db"), dir.path());
  Sqlite2Error error;
  auto database = Sqlite2Database::Open(store.string(), error);
  ASSERT_NE(database, nullptr) << error.message;
  auto table = database->OpenTable("message", error);
  ASSERT_NE(table, nullptr) << error.message;
  Sqlite2Row row;
  EXPECT_FALSE(table->Next(row));
  ASSERT_TRUE(table->error());
  EXPECT_EQ(table->error()->code, Sqlite2ErrorCode::kMalformed);
  EXPECT_EQ(table->error()->message.rfind("database disk image is malformed", 0), 0u)
      << table->error()->message;
}

TEST(Sqlite2Database, EmptyFileIsAStoreWithoutTables) {
  TempDir dir;
  WriteFileBytes(dir / "empty.db", "");
  Sqlite2Error error;
  auto database = Sqlite2Database::Open((dir / "empty.db").string(), error);
  ASSERT_NE(database, nullptr);
  EXPECT_EQ(database->OpenTable("Message", error), nullptr);
  EXPECT_EQ(error.code, Sqlite2ErrorCode::kNoSuchTable);
}

// Bytes to write over a copy of history-small.db. Its Message tree: root page 3 (right child
// at file offset 2048, three cells), leaf page 26 on its right, and row 12 on page 9 whose one
// overflow page (10) is named at file offset 8*1024 + 8 + 248.
struct Patch {
  size_t offset;
  std::vector<uint8_t> bytes;
};

std::vector<uint8_t> Le32(uint32_t value) {
  return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
          static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
}

TEST(Sqlite2Database, DamagedPageChainsEndInAnErrorNotALoop) {
  constexpr size_t kPage3 = 2 * 1024;
  constexpr size_t kPage26 = 25 * 1024;
  constexpr size_t kRow12Overflow = 8 * 1024 + 8 + 248;
  struct Case {
    const char* name;
    std::vector<Patch> patches;
  };
  const Case cases[] = {
      {"right child past the end", {{kPage3, Le32(5000)}}},
      {"right child back to the root", {{kPage3, Le32(3)}}},
      {"overflow page past the end", {{kRow12Overflow, Le32(99999)}}},
      {"overflow chain cut short", {{kRow12Overflow, Le32(0)}}},
      // Page 26 made an empty interior page whose right child is itself: no row ever comes
      // out, so only the page guard can stop the walk.
      {"empty page that points to itself",
       {{kPage26, Le32(26)}, {kPage26 + 4, {0, 0, 8, 0}}, {kPage26 + 8, {0xF8, 0x03, 0, 0}}}},
      {"cell offset outside the page", {{kPage3 + 4, {0xFE, 0x03}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string bytes = ReadFileBytes(Fixture("history-small.db"));
    for (const Patch& patch : c.patches) {
      bytes.replace(patch.offset, patch.bytes.size(),
                    std::string(patch.bytes.begin(), patch.bytes.end()));
    }
    WriteFileBytes(dir / "damaged.db", bytes);
    const std::string dump = DumpMessageTable(dir / "damaged.db");
    EXPECT_NE(dump.find("read failed: database disk image is malformed"), std::string::npos)
        << dump.substr(dump.size() > 300 ? dump.size() - 300 : 0);
  }
}

std::string Be32(uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
          static_cast<char>(value >> 8), static_cast<char>(value)};
}

TEST(Sqlite2Database, PlaysBackOnlyTheJournalRecordsThatWereCompletelyWritten) {
  // history-small.db with its root page 3 overwritten by a transaction that never committed;
  // the journal saved page 3 before that.
  const std::string original = ReadFileBytes(Fixture("history-small.db"));
  std::string store = original;
  store.replace(2048, 1024, std::string(1024, '\0'));
  const std::string magic = "\xD9\xD5\x05\xF9\x20\xA1\x63\xD6";
  const uint32_t init = 0x5AD842C0;
  auto journal = [&](const std::string& magic_bytes, uint32_t records, uint32_t checksum,
                     uint32_t pages) {
    return magic_bytes + Be32(records) + Be32(init) + Be32(pages) + Be32(3) +
           original.substr(2048, 1024) + Be32(checksum);
  };
  const std::string rows = ReadFileBytes(Fixture("history-small.expected.tsv"));
  struct Case {
    const char* name;
    std::string journal;
    std::string dump;
  };
  const Case cases[] = {
      {"a complete record", journal(magic, 1, init + 3, 27), rows},
      {"a record count to compute from the size", journal(magic, 0xFFFFFFFF, init + 3, 27), rows},
      {"a record with a wrong checksum", journal(magic, 1, init + 4, 27), ""},
      {"a record not yet counted", journal(magic, 0, init + 3, 27), ""},
      {"a journal too short to hold a header", magic.substr(0, 8) + "abc", ""},
      {"an original size of two pages", journal(magic, 1, init + 3, 2),
       "read failed: database disk image is malformed (page 3 is outside the store of 2 pages)"},
      {"a journal format from before 2.8", journal(magic.substr(0, 7) + "\xD5", 1, init + 3, 27),
       "open failed: rollback journal"},
      {"an unknown journal", journal("NOTAJRNL", 1, init + 3, 27), "open failed: database disk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFileBytes(dir / "store.db", store);
    WriteFileBytes(dir / "store.db-journal", c.journal);
    const std::string dump = DumpMessageTable(dir / "store.db");
    EXPECT_EQ(dump.substr(0, c.dump.size()), c.dump);
    if (c.dump.empty()) {
      EXPECT_EQ(dump, "");
    }
  }
}

// A store of three pages made by hand in either byte order: page 1, the schema leaf and a
// Message leaf with one row. Small payloads only (no overflow).
std::string MakeThreePageStore(bool big_endian) {
  auto put16 = [&](std::string& page, size_t at, uint32_t v) {
    page[at + (big_endian ? 0 : 1)] = static_cast<char>(v >> 8);
    page[at + (big_endian ? 1 : 0)] = static_cast<char>(v);
  };
  auto put32 = [&](std::string& page, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      page[at + (big_endian ? i : 3 - i)] = static_cast<char>(v >> (24 - 8 * i));
    }
  };
  auto record = [](const std::vector<std::optional<std::string>>& values) {
    std::string body;
    std::vector<size_t> offsets;
    const size_t header = values.size() + 1;  // one byte per offset: records stay below 256
    for (const auto& value : values) {
      offsets.push_back(header + body.size());
      if (value) {
        body += *value + '\0';
      }
    }
    offsets.push_back(header + body.size());
    std::string out;
    for (const size_t offset : offsets) {
      out += static_cast<char>(offset);
    }
    return out + body;
  };
  auto leaf = [&](uint32_t rowid, const std::string& data) {
    std::string page(1024, '\0');
    put16(page, 4, 8);  // the one cell
    put16(page, 8 + 4, 4);
    put16(page, 8 + 10, static_cast<uint32_t>(data.size()));
    const uint32_t key = static_cast<uint32_t>(rowid) ^ 0x80000000u;
    page.replace(8 + 12, 4, Be32(key));
    page.replace(8 + 16, data.size(), data);
    const size_t free_at = 8 + 12 + ((4 + data.size() + 3) & ~size_t{3});
    put16(page, 6, static_cast<uint32_t>(free_at));
    put16(page, free_at, static_cast<uint32_t>(1024 - free_at));
    return page;
  };
  std::string first(1024, '\0');
  first.replace(0, 48, std::string("** This file contains an SQLite 2.1 database **") + '\0');
  put32(first, 48, 0xDAE37528);
  put32(first, 64, 4);
  const std::string sql =
      "CREATE TABLE Message(id INTEGER PRIMARY KEY, type INTEGER, uinfrom INTEGER, "
      "uinto INTEGER, session TEXT, time TEXT, content TEXT)";
  return first + leaf(1, record({"table", "Message", "Message", "3", sql})) +
         leaf(1, record({std::nullopt, "1", "10001", "10002", "10002", "2008-05-06 07:08:09",
                         "Hello"}));
}

TEST(Sqlite2Database, ReadsStoresWrittenInEitherByteOrder) {
  for (const bool big_endian : {false, true}) {
    SCOPED_TRACE(big_endian ? "big-endian" : "little-endian");
    TempDir dir;
    WriteFileBytes(dir / "store.db", MakeThreePageStore(big_endian));
    EXPECT_EQ(DumpMessageTable(dir / "store.db"),
              "1\t1\t10001\t10002\t10002\t2008-05-06 07:08:09\tHello\n");
  }
}

size_t CurrentHeapBytes() {
#if ZARN_TEST_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

TEST(Sqlite2Database, HoldsAboutAPagePerTreeLevelWhateverTheStoreSize) {
  // The largest genuine store: 1 MB of file and 357 KB of journal, read row by row.
  TempDir dir;
  const auto store = CopyFixture(Fixture("hot-journal.db"), dir.path());
  CopyFixture(Fixture("hot-journal.db-journal"), dir.path());
  const size_t before = CurrentHeapBytes();
  Sqlite2Error error;
  auto database = Sqlite2Database::Open(store.string(), error);
  ASSERT_NE(database, nullptr);
  auto table = database->OpenTable("Message", error);
  ASSERT_NE(table, nullptr);
  size_t peak = 0;
  size_t rows = 0;
  Sqlite2Row row;
  while (table->Next(row)) {
    ++rows;
    peak = std::max(peak, CurrentHeapBytes() - before);
  }
  EXPECT_EQ(rows, 400u);
  EXPECT_FALSE(table->error());
  // The tree's pages, one row, the schema and the journal's page index: well under a tenth
  // of the file.
  EXPECT_LT(peak, 96u * 1024u);
}

}  // namespace
