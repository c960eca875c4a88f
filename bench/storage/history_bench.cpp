// Chat history on the account database: inserts in transactions of 100 and paged reads of 10,
// each on a plain file and on a file under the account's key. The encrypted ÷ plain ratio of
// items per second is what the codec costs the history (0.7 or more is the target).
#include "config/config_impl.h"
#include "db/database.h"
#include "storage/account_db.h"
#include "storage/database_keys.h"
#include "support/temp_dir.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int kBatch = 100;
constexpr int kPage = 10;

std::string KeyFor(const benchmark::State& state) {
  return state.range(0) != 0 ? jwtalk::AccountDbKey("1001") : std::string();
}

void InsertBatch(SQLite::Database& db, int first) {
  SQLite::Transaction transaction(db);
  SQLite::Statement insert(db,
                           "INSERT INTO message(topic, body, thread,[from], [to], [when], "
                           "[type], [param]) values(?,?,?,?,?,?,?,?)");
  for (int i = 0; i < kBatch; ++i) {
    insert.bind(1, std::string());
    insert.bind(2, "message body number " + std::to_string(first + i) + " with some text in it");
    insert.bind(3, std::string());
    insert.bind(4, "2001@chat.zarn.im");
    insert.bind(5, "1001@chat.zarn.im");
    insert.bind(6, int64_t{1'700'000'000} + first + i);
    insert.bind(7, 1);
    insert.bind(8, std::string());
    insert.exec();
    insert.reset();
  }
  transaction.commit();
}

void BM_HistoryInsert(benchmark::State& state) {
  testing_support::TempDir dir;
  const std::string path = (dir / "1001.db").string();
  const std::string key = KeyFor(state);
  jwtalk::CreateAccountDb(path, key);
  SQLite::Database db = db::OpenDatabase(path, key);
  int next = 0;
  for (auto _ : state) {
    InsertBatch(db, next);
    next += kBatch;
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_HistoryInsert)
    ->ArgName("encrypted")
    ->Arg(0)
    ->Arg(1)
    ->UseRealTime()  // the commits wait for the disk
    ->Unit(benchmark::kMillisecond);

void BM_HistoryPagedRead(benchmark::State& state) {
  testing_support::TempDir dir;
  const std::string path = (dir / "1001.db").string();
  const std::string key = KeyFor(state);
  jwtalk::CreateAccountDb(path, key);
  constexpr int kMessages = 20000;
  {
    SQLite::Database db = db::OpenDatabase(path, key);
    for (int first = 0; first < kMessages; first += kBatch) {
      InsertBatch(db, first);
    }
  }
  // Each page opens its own connection, as the history window's reads do.
  int page = 0;
  for (auto _ : state) {
    SQLite::Database db = db::OpenDatabase(path, key);
    SQLite::Statement query(db,
                            "SELECT [body],[from],[to],[when],[type],[param] FROM message WHERE "
                            "([from]=? or [to]=?) and [type]=? order by id desc limit ?,?");
    query.bind(1, "2001@chat.zarn.im");
    query.bind(2, "2001@chat.zarn.im");
    query.bind(3, 1);
    query.bind(4, (page++ % (kMessages / kPage)) * kPage);
    query.bind(5, kPage);
    int rows = 0;
    while (query.executeStep()) {
      benchmark::DoNotOptimize(query.getColumn(0).getText());
      ++rows;
    }
    benchmark::DoNotOptimize(rows);
  }
  state.SetItemsProcessed(state.iterations() * kPage);
}
BENCHMARK(BM_HistoryPagedRead)->ArgName("encrypted")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
