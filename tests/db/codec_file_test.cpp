/*
 * Checks that what SQLite writes beside an encrypted database is encrypted as well and can still
 * be used for recovery. Each test fills a table with a recognisable text, copies the database and
 * its side file while a connection is still open, and opens the copy as if the process had died
 * there. Raw bytes are searched for the text, and a digest of the table taken beforehand tells
 * whether recovery gave back the committed rows.
 */
#include "db/codec_file.h"

#include "db/database.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

// The journal and WAL side of the codec, seen through SQLite: files left behind as after a
// crash are copied aside and opened again.
namespace {

using testing_support::ReadFileBytes;
using testing_support::TempDir;

constexpr char kKey[] = "q4tn_p@2!";
// Part of each row, so finding it in a file's raw bytes means that a page was written unencrypted.
constexpr char kMarker[] = "PLAINTEXT-MARKER";
constexpr int kRows = 2000;

void FillTable(SQLite::Database& db) {
  db.exec("CREATE TABLE m(id INTEGER PRIMARY KEY, body TEXT)");
  SQLite::Transaction transaction(db);
  SQLite::Statement insert(db, "INSERT INTO m(body) VALUES (?)");
  for (int i = 0; i < kRows; ++i) {
    // Each body is 168 to 171 bytes, so the table is over 300 KB and spans many pages, far more
    // than a tiny cache can hold.
    insert.bind(1, std::string(kMarker) + " " + std::to_string(i) + std::string(150, '.'));
    insert.exec();
    // A statement has to be reset before it can be bound and run again.
    insert.reset();
  }
  transaction.commit();
}

// Row count, total length and greatest body in one string, enough to notice lost, added or
// half-updated rows.
std::string Digest(SQLite::Database& db) {
  return db.execAndGet("SELECT count(*) || ':' || total(length(body)) || ':' || max(body) FROM m")
      .getString();
}

bool Contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

void CopyAside(const std::filesystem::path& from, const std::filesystem::path& to_folder,
               const std::vector<std::string>& suffixes) {
  // An empty suffix stands for the database file itself.
  for (const std::string& suffix : suffixes) {
    std::filesystem::copy_file(from.string() + suffix,
                               to_folder / (from.filename().string() + suffix));
  }
}

TEST(CodecFile, ReplaysAHotJournalUnderTheKeyOnly) {
  TempDir dir;
  TempDir crashed;
  const auto path = dir / "history.db";
  std::string committed;
  {
    SQLite::Database db = db::OpenDatabase(path.string(), kKey);
    FillTable(db);
    committed = Digest(db);
    // A tiny cache makes SQLite spill changed pages into the file before the commit, so the
    // copy taken mid-transaction needs its journal to be whole again.
    db.exec("PRAGMA cache_size=2");
    db.exec("BEGIN");
    db.exec("UPDATE m SET body = 'changed'");
    // Must happen between the update and the rollback: only then do the spilled pages and the
    // journal that undoes them exist together.
    CopyAside(path, crashed.path(), {"", "-journal"});
    // Puts the original file back to its committed pages, which the copy is compared with below.
    db.exec("ROLLBACK");
  }
  const auto copy = crashed / "history.db";
  const std::string journal = ReadFileBytes(copy.string() + "-journal");
  // Larger than one 4096-byte page, so the journal really holds page images for the marker search.
  ASSERT_GT(journal.size(), 4096u);
  EXPECT_FALSE(Contains(journal, kMarker));
  EXPECT_FALSE(ReadFileBytes(copy) == ReadFileBytes(path));  // pages were spilled

  // Has to come before the opening with the right key, which uses the journal up. A wrong key must
  // neither replay nor delete it.
  EXPECT_FALSE(db::IsDatabaseUnderKey(copy.string(), "another key"));
  EXPECT_TRUE(ReadFileBytes(copy.string() + "-journal") == journal);

  // SQLite finds the hot journal when it first reads the copy and rolls the unfinished update
  // back.
  SQLite::Database db = db::OpenDatabase(copy.string(), kKey);
  EXPECT_EQ(Digest(db), committed);
  EXPECT_EQ(db.execAndGet("PRAGMA integrity_check").getString(), "ok");
}

TEST(CodecFile, KeepsWalFramesEncryptedAndRecoversThem) {
  TempDir dir;
  TempDir crashed;
  const auto path = dir / "feed.db";
  SQLite::Database writer = db::OpenDatabase(path.string(), kKey);
  ASSERT_EQ(writer.execAndGet("PRAGMA journal_mode=WAL").getString(), "wal");
  // Without automatic checkpoints the frames stay in the WAL, where the size check, the reader and
  // the copy need them.
  writer.exec("PRAGMA wal_autocheckpoint=0");
  FillTable(writer);
  writer.exec("UPDATE m SET body = body || ' again' WHERE id % 3 = 0");
  const std::string committed = Digest(writer);

  const std::string wal = ReadFileBytes(path.string() + "-wal");
  ASSERT_GT(wal.size(), 100000u);
  EXPECT_FALSE(Contains(wal, kMarker));
  {
    SQLite::Database reader = db::OpenDatabase(path.string(), kKey);  // reads frames in place
    EXPECT_EQ(Digest(reader), committed);
  }
  // The writer is still open here; closing the last connection would checkpoint the WAL and remove
  // it. The -shm file is not copied, as SQLite rebuilds that index from the WAL.
  CopyAside(path, crashed.path(), {"", "-wal"});
  {
    SQLite::Database recovered = db::OpenDatabase((crashed / "feed.db").string(), kKey);
    EXPECT_EQ(Digest(recovered), committed);
    EXPECT_EQ(recovered.execAndGet("PRAGMA integrity_check").getString(), "ok");
  }
  // Moves all frames into the database file, so the marker search now covers pages that went
  // through a checkpoint.
  writer.exec("PRAGMA wal_checkpoint(TRUNCATE)");
  EXPECT_FALSE(Contains(ReadFileBytes(path), kMarker));
  SQLite::Database reopened = db::OpenDatabase(path.string(), kKey);
  EXPECT_EQ(Digest(reopened), committed);
}

}  // namespace
