// Throughput of the page codec, and what it costs the history store: inserts in transactions
// of 100 and reads of one page of 25 messages, plain and encrypted side by side (rate_ratio is
// encrypted / plain; 0.7 or more is wanted).
#include "db/database.h"
#include "db/page_cipher.h"
#include "support/temp_dir.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kPageSize = 4096;
constexpr char kKey[] = "10001q4tn_p@2!";
constexpr int kRowsPerTransaction = 100;
constexpr int kRowsPerPage = 25;
constexpr int kStoredRows = 10000;

using PageTransform = void (db::PageCipher::*)(std::uint32_t, const std::uint8_t*, std::uint8_t*,
                                               std::size_t);

void PageThroughput(benchmark::State& state, PageTransform transform) {
  db::PageCipher cipher(db::PageCipher::DeriveKey(kKey));
  std::vector<std::uint8_t> page(kPageSize, 0x5a);
  std::uint32_t number = 1;
  for (auto _ : state) {
    (cipher.*transform)(number++, page.data(), page.data(), page.size());
    benchmark::DoNotOptimize(page.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPageSize));
}
BENCHMARK_CAPTURE(PageThroughput, Encrypt4KiB, &db::PageCipher::EncryptPage);
BENCHMARK_CAPTURE(PageThroughput, Decrypt4KiB, &db::PageCipher::DecryptPage);

void CreateHistoryTable(SQLite::Database& db) {
  db.exec(
      "CREATE TABLE IF NOT EXISTS message([id] INTEGER PRIMARY KEY, [from] TEXT, [to] TEXT, "
      "[when] INTEGER, [type] INTEGER, [topic] TEXT, [body] TEXT, [thread] TEXT, "
      "[format] TEXT, [param] TEXT)");
}

void InsertMessages(SQLite::Database& db, int count, int first) {
  SQLite::Transaction transaction(db);
  SQLite::Statement insert(db,
                           "INSERT INTO message([from],[to],[when],[type],[body]) "
                           "VALUES (?,?,?,1,?)");
  for (int i = 0; i < count; ++i) {
    insert.bind(1, "10001@chat.example");
    insert.bind(2, "10002@chat.example");
    insert.bind(3, static_cast<std::int64_t>(1300000000 + first + i));
    insert.bind(4, "message " + std::to_string(first + i) + " " + std::string(80, 'm'));
    insert.exec();
    insert.reset();
  }
  transaction.commit();
}

// Runs `plain` and `encrypted` once per iteration, in alternating order so that the machine's
// load falls on both alike, and reports their rates and rate_ratio = encrypted / plain.
template <typename Plain, typename Encrypted>
void RunPaired(benchmark::State& state, int items_per_run, Plain plain, Encrypted encrypted) {
  using Clock = std::chrono::steady_clock;
  Clock::duration plain_time{};
  Clock::duration encrypted_time{};
  bool plain_first = true;
  for (auto _ : state) {
    for (int turn = 0; turn < 2; ++turn) {
      const bool run_plain = (turn == 0) == plain_first;
      const auto start = Clock::now();
      run_plain ? plain() : encrypted();
      (run_plain ? plain_time : encrypted_time) += Clock::now() - start;
    }
    plain_first = !plain_first;
  }
  const auto items = static_cast<double>(state.iterations()) * items_per_run;
  const double plain_rate = items / std::chrono::duration<double>(plain_time).count();
  const double encrypted_rate = items / std::chrono::duration<double>(encrypted_time).count();
  state.counters["plain_per_s"] = plain_rate;
  state.counters["encrypted_per_s"] = encrypted_rate;
  state.counters["rate_ratio"] = encrypted_rate / plain_rate;
}

struct InsertTarget {
  InsertTarget(const std::string& path, const std::string& key) : db(db::OpenDatabase(path, key)) {
    // Without waiting for the disk, the figure shows what the codec costs; fsync would add the
    // same time to both and hide it.
    db.exec("PRAGMA synchronous=OFF");
    CreateHistoryTable(db);
  }
  void Run() {
    InsertMessages(db, kRowsPerTransaction, next);
    next += kRowsPerTransaction;
  }
  SQLite::Database db;
  int next = 0;
};

void InsertHistoryIn100s(benchmark::State& state) {
  testing_support::TempDir dir;
  InsertTarget plain((dir / "plain.db").string(), "");
  InsertTarget encrypted((dir / "encrypted.db").string(), kKey);
  RunPaired(
      state, kRowsPerTransaction, [&] { plain.Run(); }, [&] { encrypted.Run(); });
}
BENCHMARK(InsertHistoryIn100s)->UseRealTime();

// Each page is read on a connection of its own, as the history store opens one per operation.
struct PageReader {
  PageReader(const std::string& path, const std::string& key) : path(path), key(key) {
    SQLite::Database db = db::OpenDatabase(path, key);
    CreateHistoryTable(db);
    InsertMessages(db, kStoredRows, 0);
  }
  void Run() {
    SQLite::Database db = db::OpenDatabase(path, key, SQLite::OPEN_READONLY);
    SQLite::Statement page(db,
                           "SELECT [id],[from],[to],[when],[type],[body] FROM message "
                           "ORDER BY [id] DESC LIMIT ? OFFSET ?");
    page.bind(1, kRowsPerPage);
    page.bind(2, offset);
    while (page.executeStep()) {
      benchmark::DoNotOptimize(page.getColumn(5).getText());
    }
    offset = (offset + kRowsPerPage) % kStoredRows;
  }
  std::string path;
  std::string key;
  int offset = 0;
};

void ReadHistoryPages(benchmark::State& state) {
  testing_support::TempDir dir;
  PageReader plain((dir / "plain.db").string(), "");
  PageReader encrypted((dir / "encrypted.db").string(), kKey);
  RunPaired(
      state, kRowsPerPage, [&] { plain.Run(); }, [&] { encrypted.Run(); });
}
BENCHMARK(ReadHistoryPages)->UseRealTime();

}  // namespace
