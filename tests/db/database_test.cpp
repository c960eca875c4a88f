/*
 * Checks opening, recognising and encrypting databases against stored fixture files and against
 * files made on the spot. Fixtures are copied to a temporary folder first, so no test changes the
 * shared ones. Table contents are compared as text in the form of the expected files, and refusals
 * by SQLite error code together with unchanged file bytes. The last tests go below SQLite and look
 * at raw page bytes, once against a known result and once by decrypting each page separately.
 */
#include "db/database.h"

#include "db/hex.h"
#include "db/page_cipher.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using testing_support::CopyFixture;
using testing_support::ReadFileBytes;
using testing_support::SharedFixturePath;
using testing_support::TempDir;

constexpr char kCommonKey[] = "q4tn_p@2!";
constexpr char kAccountsKey[] = "q4tn_p@2!_WSX&";

// The name is the stem of the fixture's files; the suffix picks the encrypted, plain or
// expected-text one.
struct Fixture {
  const char* name;
  const char* key;
  const char* table;
};
constexpr Fixture kFixtures[] = {{"common", kCommonKey, "kv"}, {"accounts", kAccountsKey, "t"}};

std::filesystem::path FixtureFile(const Fixture& f, const char* suffix) {
  return SharedFixturePath(std::string("aes128/") + f.name + suffix);
}

// The rows as the fixtures' .expected.txt lists them: TAB between columns, LF after each row,
// BLOBs as upper-case hex.
std::string RowsAsText(SQLite::Database& db, const std::string& table) {
  // The order is fixed because SQLite promises none without it. The table name is joined in, since
  // identifiers cannot be bound as parameters.
  SQLite::Statement query(db, "SELECT * FROM " + table + " ORDER BY 1");
  std::string out;
  while (query.executeStep()) {
    for (int i = 0; i < query.getColumnCount(); ++i) {
      if (i > 0) {
        out += '\t';
      }
      const SQLite::Column column = query.getColumn(i);
      // Blobs are tested for first, as their bytes may not be text. A null adds nothing, so it
      // looks the same as an empty string.
      if (column.isBlob()) {
        std::string hex = db_test::Hex(static_cast<const std::uint8_t*>(column.getBlob()),
                                       static_cast<std::size_t>(column.getBytes()));
        for (char& c : hex) {
          // toupper is undefined for negative values, which a plain char can hold, hence the cast
          // to unsigned char.
          c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        out += hex;
      } else if (!column.isNull()) {
        out += column.getString();
      }
    }
    out += '\n';
  }
  return out;
}

std::string IntegrityCheck(SQLite::Database& db) {
  return db.execAndGet("PRAGMA integrity_check").getString();
}

// Turns a thrown SQLite error into its code, or SQLITE_OK when nothing is thrown. Exceptions of
// other types pass through and fail the test.
int ErrorCodeOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const SQLite::Exception& e) {
    return e.getErrorCode();
  }
  return SQLITE_OK;
}

TEST(Database, OpensTheGenuineFilesAndReadsThemBackExactly) {
  TempDir dir;
  for (const Fixture& f : kFixtures) {
    SCOPED_TRACE(f.name);
    const auto path = CopyFixture(FixtureFile(f, ".db"), dir.path());
    SQLite::Database db = db::OpenDatabase(path.string(), f.key);
    EXPECT_EQ(RowsAsText(db, f.table), ReadFileBytes(FixtureFile(f, ".expected.txt")));
    EXPECT_EQ(IntegrityCheck(db), "ok");
  }
}

TEST(Database, RefusesAWrongKeyAndLeavesTheFileAsItWas) {
  TempDir dir;
  const Fixture& f = kFixtures[1];
  const auto path = CopyFixture(FixtureFile(f, ".db"), dir.path()).string();
  const std::string before = ReadFileBytes(path);
  // Among the wrong keys is the right one without its last character, so a near miss has to be
  // refused too.
  for (const char* wrong : {kCommonKey, "q4tn_p@2!_WSX", ""}) {
    SCOPED_TRACE(wrong);
    try {
      SQLite::Database db = db::OpenDatabase(path, wrong);
      // SQLite may put off reading the file until the first query, so one is run: the error may
      // come from here or from the opening.
      db.execAndGet("SELECT count(*) FROM sqlite_master");
      ADD_FAILURE() << "opened with a wrong key";
    } catch (const SQLite::Exception& e) {
      EXPECT_TRUE(db::IsNotADatabase(e)) << e.what();
      EXPECT_NE(std::string(e.what()).find("not a database"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(db::IsDatabaseUnderKey(path, wrong));
  }
  EXPECT_TRUE(db::IsDatabaseUnderKey(path, f.key));
  // Neither the refused openings nor the successful check may have written a byte.
  EXPECT_TRUE(ReadFileBytes(path) == before);
  EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
}

TEST(Database, RecognisesPlainFilesAndReportsOtherErrors) {
  TempDir dir;
  const auto plain = CopyFixture(FixtureFile(kFixtures[0], ".plain.db"), dir.path()).string();
  EXPECT_TRUE(db::IsDatabaseUnderKey(plain, ""));
  EXPECT_FALSE(db::IsDatabaseUnderKey(plain, kCommonKey));
  const std::string text_file = (dir / "notes.txt").string();
  testing_support::WriteFileBytes(text_file, "not a database, only some text in a file\n");
  // A file that is no database is an answer, false, whatever the key. A file that cannot be opened
  // is an error and throws, as the missing one below shows.
  EXPECT_FALSE(db::IsDatabaseUnderKey(text_file, ""));
  EXPECT_FALSE(db::IsDatabaseUnderKey(text_file, kCommonKey));
  EXPECT_EQ(ErrorCodeOf([&] { (void)db::IsDatabaseUnderKey((dir / "missing.db").string(), "k"); }),
            SQLITE_CANTOPEN);
}

TEST(Database, EncryptsAPlainFileInPlaceExactlyAsTheOriginalCodec) {
  TempDir dir;
  for (const Fixture& f : kFixtures) {
    SCOPED_TRACE(f.name);
    const auto path = CopyFixture(FixtureFile(f, ".plain.db"), dir.path()).string();
    db::EncryptPlainDatabase(path, f.key);
    // The result must equal the encrypted fixture byte for byte, a stricter test than being
    // readable under the key.
    EXPECT_TRUE(ReadFileBytes(path) == ReadFileBytes(FixtureFile(f, ".db")));
    // No working file under this name may be left once the encryption is done.
    EXPECT_FALSE(std::filesystem::exists(path + "-encrypting"));
    EXPECT_EQ(ErrorCodeOf([&] { SQLite::Database plain = db::OpenDatabase(path, ""); }),
              SQLITE_NOTADB);
    SQLite::Database db = db::OpenDatabase(path, f.key);
    EXPECT_EQ(RowsAsText(db, f.table), ReadFileBytes(FixtureFile(f, ".expected.txt")));
  }
}

// Pages that are already encrypted do not read as a plain database, so the second attempt is
// refused before anything is written.
TEST(Database, WillNotEncryptAFileTwice) {
  TempDir dir;
  const auto path = CopyFixture(FixtureFile(kFixtures[0], ".db"), dir.path()).string();
  const std::string before = ReadFileBytes(path);
  EXPECT_EQ(ErrorCodeOf([&] { db::EncryptPlainDatabase(path, kCommonKey); }), SQLITE_NOTADB);
  EXPECT_TRUE(ReadFileBytes(path) == before);
}

TEST(Database, EncryptsAPlainWalFileOnlyWhenNoOneElseHasItOpen) {
  TempDir dir;
  const std::string path = (dir / "wal.db").string();
  {
    // Made through SQLiteCpp directly, so no key is involved.
    SQLite::Database plain(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    plain.exec("PRAGMA journal_mode=WAL");
    plain.exec("CREATE TABLE kv(k TEXT PRIMARY KEY, v TEXT)");
    plain.exec("INSERT INTO kv VALUES ('a', '1'), ('b', '2')");
    SQLite::Database other(path);
    // Two connections are open at this point, and the encryption must give up with SQLITE_BUSY.
    EXPECT_EQ(ErrorCodeOf([&] { db::EncryptPlainDatabase(path, kCommonKey); }), SQLITE_BUSY);
    // After the refusal the rows are still readable through a connection that was open all along.
    EXPECT_EQ(RowsAsText(other, "kv"), "a\t1\nb\t2\n");
  }
  // Both connections were closed with the scope above, so the same call now succeeds.
  db::EncryptPlainDatabase(path, kCommonKey);
  EXPECT_FALSE(db::IsDatabaseUnderKey(path, ""));
  SQLite::Database db = db::OpenDatabase(path, kCommonKey);
  // WAL mode is recorded in the database header, so this shows that the encryption kept the
  // setting.
  EXPECT_EQ(db.execAndGet("PRAGMA journal_mode").getString(), "wal");
  EXPECT_EQ(RowsAsText(db, "kv"), "a\t1\nb\t2\n");
}

// Opens connections with different keys at the same time. If the key passed through state shared
// between threads, a file would be created or read under a neighbour's key.
TEST(Database, KeepsTheKeysOfConnectionsOpenedOnSeveralThreadsApart) {
  TempDir dir;
  constexpr int kThreads = 4;
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop goes on changing it while the thread runs.
    threads.emplace_back([&, t] {
      const std::string path = (dir / ("t" + std::to_string(t) + ".db")).string();
      const std::string key = "key of thread " + std::to_string(t);
      // Reopening the file 20 times gives the threads many chances to overlap while opening.
      for (int i = 0; i < 20; ++i) {
        try {
          SQLite::Database db = db::OpenDatabase(path, key);
          db.exec("CREATE TABLE IF NOT EXISTS n(i INTEGER)");
          SQLite::Statement insert(db, "INSERT INTO n VALUES (?)");
          insert.bind(1, i);
          insert.exec();
        } catch (const SQLite::Exception&) {
          // An exception leaving a thread's function would end the process, so errors are counted
          // and checked after the joins.
          ++failures;
        }
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(failures, 0);
  for (int t = 0; t < kThreads; ++t) {
    const std::string path = (dir / ("t" + std::to_string(t) + ".db")).string();
    EXPECT_TRUE(db::IsDatabaseUnderKey(path, "key of thread " + std::to_string(t)));
    // Each file is tried with the next thread's key, the last one with that of thread 0.
    EXPECT_FALSE(db::IsDatabaseUnderKey(path, "key of thread " + std::to_string((t + 1) % 4)));
  }
}

// A database made here in one transaction (change counter 1) with 4096-byte pages and 89 pages
// has the same page 1 header as the worked example, so its first 32 bytes must match.
TEST(Database, WritesPageOneAsTheWorkedExample) {
  TempDir dir;
  const std::string path = (dir / "example.db").string();
  {
    SQLite::Database db = db::OpenDatabase(path, kCommonKey);
    // The page size has to be set before the first table, as a database that already has pages
    // keeps its size.
    db.exec("PRAGMA page_size=4096");
    SQLite::Transaction transaction(db);
    db.exec("CREATE TABLE kv(k INTEGER PRIMARY KEY, v TEXT)");
    SQLite::Statement insert(db, "INSERT INTO kv(v) VALUES (?)");
    // The count includes pages added by the open transaction, so the loop can stop at 89 without a
    // commit, which would raise the change counter.
    while (db.execAndGet("PRAGMA page_count").getInt() < 89) {
      insert.bind(1, std::string(100, 'x'));
      insert.exec();
      insert.reset();
    }
    // An insert may add more than one page, so reaching at least 89 does not prove exactly 89.
    ASSERT_EQ(db.execAndGet("PRAGMA page_count").getInt(), 89);
    transaction.commit();
  }
  const std::string bytes = ReadFileBytes(path);
  ASSERT_EQ(bytes.size(), 89u * 4096);
  EXPECT_EQ(db_test::Hex(bytes.substr(0, 32)),
            "71df39c955fc53acccf8e3898b862c35d75a22ef5f4fd84874796f283a489f73");
}

// Writes a database with `key` and page size, checks it back through SQLite and through the
// format rules alone (each page decrypted by itself, then read as a plain file).
class DatabaseRoundTrip : public testing::TestWithParam<int> {};

TEST_P(DatabaseRoundTrip, ReadsBackWhatItWroteAndDecryptsPageByPage) {
  const int page_size = GetParam();
  TempDir dir;
  const std::string path = (dir / "round.db").string();
  std::string written;
  {
    SQLite::Database db = db::OpenDatabase(path, kAccountsKey);
    db.exec("PRAGMA page_size=" + std::to_string(page_size));
    db.exec("CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, blob BLOB)");
    SQLite::Transaction transaction(db);
    SQLite::Statement insert(db, "INSERT INTO t(id, name, blob) VALUES (?, ?, ?)");
    for (int i = 0; i < 300; ++i) {
      // Lengths run up to 4995 (i = 135), more than a page of 512, 1024 or 4096 bytes holds, so
      // such rows need overflow pages. The fill byte wraps after 255.
      const std::string blob(static_cast<std::size_t>(i * 37 % 5000), static_cast<char>(i));
      insert.bind(1, i);
      insert.bind(2, "имя " + std::to_string(i) + " 名前 🙂");
      insert.bind(3, blob.data(), static_cast<int>(blob.size()));
      insert.exec();
      insert.reset();
    }
    transaction.commit();
    // Removes the 43 ids from 0 to 294 that divide by 7, leaving 257 rows and a file that has seen
    // deletions as well as inserts.
    db.exec("DELETE FROM t WHERE id % 7 = 0");
    written = RowsAsText(db, "t");
  }
  {
    SQLite::Database db = db::OpenDatabase(path, kAccountsKey);
    // The page size is not set on this connection, so the value comes from the encrypted file
    // itself.
    EXPECT_EQ(db.execAndGet("PRAGMA page_size").getInt(), page_size);
    EXPECT_EQ(IntegrityCheck(db), "ok");
    EXPECT_EQ(RowsAsText(db, "t"), written);
  }
  std::string bytes = ReadFileBytes(path);
  ASSERT_EQ(bytes.size() % static_cast<std::size_t>(page_size), 0u);
  db::PageCipher cipher(db::PageCipher::DeriveKey(kAccountsKey));
  // Page numbers start at 1, so page n + 1 begins at byte n * page_size.
  for (std::size_t n = 0; n < bytes.size() / static_cast<std::size_t>(page_size); ++n) {
    auto* page = reinterpret_cast<std::uint8_t*>(bytes.data() + n * page_size);
    // Input and output are the same buffer: each page is decrypted in place, using nothing but its
    // number and the key.
    cipher.DecryptPage(static_cast<std::uint32_t>(n + 1), page, page,
                       static_cast<std::size_t>(page_size));
  }
  const std::string plain_path = (dir / "decrypted.db").string();
  testing_support::WriteFileBytes(plain_path, bytes);
  // Opened without the codec's help: a page decrypted wrongly would show as an error or as other
  // rows.
  SQLite::Database plain(plain_path);
  EXPECT_EQ(RowsAsText(plain, "t"), written);
}

// 512 and 65536 are the smallest and largest page sizes SQLite allows. The generator gives the
// cases readable names such as Page4096.
INSTANTIATE_TEST_SUITE_P(PageSizes, DatabaseRoundTrip, testing::Values(512, 1024, 4096, 65536),
                         [](const auto& info) { return "Page" + std::to_string(info.param); });

}  // namespace
