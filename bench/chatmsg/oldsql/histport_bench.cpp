// How fast histport converts, and what its SQLite 2 reader costs over reading the file.
// Compare BM_ReadMessageTable with BM_ReadFileSequentially on the same store for the
// reader's time over a plain sequential read.
#include "chatmsg/oldsql/ansi_code_page.h"
#include "chatmsg/oldsql/history_converter.h"
#include "chatmsg/oldsql/sqlite2_database.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using testing_support::CopyFixture;
using testing_support::SharedFixturePath;
using testing_support::TempDir;

// The largest genuine store (1 MB with its 357 KB journal, 400 rows) and the deepest one
// (798 pages, most of them free, 382 rows).
struct Store {
  const char* file;
  const char* journal;
};
constexpr Store kHotJournal{"hot-journal.db", "hot-journal.db-journal"};
constexpr Store kOther{"history-other.db", nullptr};

// The genuine stores are among the project's shared files, beside the checkout: without them
// there is nothing to measure, and the benchmark says so.
bool HaveStores(benchmark::State& state) {
  static const std::filesystem::path folder = SharedFixturePath("sqlite2");
  static const std::string needs = "needs the genuine SQLite 2 stores in " + folder.string() +
                                   " (the shared files beside the checkout); skipped";
  if (std::filesystem::is_directory(folder)) {
    return true;
  }
  state.SkipWithError(needs.c_str());
  return false;
}

std::string CopyStore(const TempDir& dir, const Store& store) {
  const auto path =
      CopyFixture(SharedFixturePath(std::string("sqlite2/") + store.file), dir.path());
  if (store.journal != nullptr) {
    CopyFixture(SharedFixturePath(std::string("sqlite2/") + store.journal), dir.path());
  }
  return path.string();
}

void BM_ConvertStore(benchmark::State& state, Store store) {
  if (!HaveStores(state)) {
    return;
  }
  TempDir dir;
  const std::string old_file = CopyStore(dir, store);
  const std::string new_file = (dir / "out.db").string();
  const oldsql::AnsiCodePage gbk("GBK");
  int64_t rows = 0;
  for (auto _ : state) {
    oldsql::HistoryConverter converter(gbk, "chat.example");
    if (!converter.Open(old_file, new_file) ||
        converter.CopyAll() != oldsql::CopyOutcome::kCopied || !converter.Close()) {
      state.SkipWithError(converter.error().c_str());
      return;
    }
    rows += converter.rows_copied();
  }
  state.counters["rows/s"] =
      benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(BM_ConvertStore, hot_journal, kHotJournal)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ConvertStore, history_other, kOther)->Unit(benchmark::kMillisecond);

void BM_ReadMessageTable(benchmark::State& state, Store store) {
  if (!HaveStores(state)) {
    return;
  }
  TempDir dir;
  const std::string path = CopyStore(dir, store);
  int64_t rows = 0;
  for (auto _ : state) {
    oldsql::Sqlite2Error error;
    auto database = oldsql::Sqlite2Database::Open(path, error);
    auto table = database ? database->OpenTable("Message", error) : nullptr;
    if (!table) {
      state.SkipWithError(error.message.c_str());
      return;
    }
    oldsql::Sqlite2Row row;
    while (table->Next(row)) {
      benchmark::DoNotOptimize(row.values.data());
      ++rows;
    }
  }
  state.counters["rows/s"] =
      benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(BM_ReadMessageTable, hot_journal, kHotJournal)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ReadMessageTable, history_other, kOther)->Unit(benchmark::kMicrosecond);

// The floor: the store and its journal read front to back in 64 KiB pieces.
void BM_ReadFileSequentially(benchmark::State& state, Store store) {
  if (!HaveStores(state)) {
    return;
  }
  TempDir dir;
  std::vector<std::string> paths = {CopyStore(dir, store)};
  if (store.journal != nullptr) {
    paths.push_back((dir / store.journal).string());
  }
  std::vector<char> buffer(64 * 1024);
  for (auto _ : state) {
    for (const std::string& path : paths) {
      const int fd = open(path.c_str(), O_RDONLY);
      while (read(fd, buffer.data(), buffer.size()) > 0) {
        benchmark::DoNotOptimize(buffer.data());
      }
      close(fd);
    }
  }
}
BENCHMARK_CAPTURE(BM_ReadFileSequentially, hot_journal, kHotJournal)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ReadFileSequentially, history_other, kOther)->Unit(benchmark::kMicrosecond);

}  // namespace
