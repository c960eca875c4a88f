// The feed store's two hot paths, on an encrypted feed database of 5,000 stories:
// - storing a news batch of 200 new stories on the worker (the stored-copy check, then the
//   insert), against a plain loop of the same inserts in one transaction; target: at most 3×;
// - a list query that reads 200 stories back; target: 20 ms.

#include "config/config_impl.h"
#include "config/user_config_manager.h"
#include "social/feed.h"
#include "social/feed_session.h"
#include "storage/data_manager.h"
#include "storage/db_file_opener.h"
#include "support/temp_dir.h"
#include "talk/talk_pump.h"

#include <QCoreApplication>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Times writes to and reads from a feed database that each benchmark gets from its own Account,
// filled with stories 1 to kStored before timing starts. Story derives a record from its id alone,
// and NewBatch hands out runs of unused ids from kStored + 1 on. The two insert benchmarks take
// the same batches through the same kind of opener, so their times differ by the work around the
// inserts. The query benchmark reads through a FeedSession that has the Account as its host.
constexpr int kStored = 5000;
constexpr int kBatch = 200;
constexpr char kUid[] = "1001";

// Fields follow from the id: 5001 gives actor 1001, time 1300005001 and biz "5001_502_1001". Time
// rises with id, so sorting by time is sorting by id.
jwtalk::Feed Story(int64_t id) {
  jwtalk::Feed feed;
  feed.id = id;
  feed.actor = 1000 + id % 50;
  feed.time = static_cast<int32_t>(1300000000 + id);
  feed.type = 5;
  feed.stype = 502;
  feed.biz = std::to_string(id) + "_502_" + std::to_string(feed.actor);
  feed.content = "<f><title>A status update with some words in it, number " +
                 std::to_string(id) + "</title></f>";
  feed.htmltpl = "{{title}}";
  return feed;
}

// The signed-in account's data in a temporary home, with its 5,000 stories.
class Account final : public jwtalk::FeedSessionHost {
 public:
  Account() {
    // The library may call a benchmark function several times, and each call makes an Account, but
    // a process can hold only one application object. It is static, as are argc and argv, which Qt
    // goes on referring to.
    if (QCoreApplication::instance() == nullptr) {
      static int argc = 1;
      static char name[] = "feed_store_bench";
      static char* argv[] = {name, nullptr};
      static QCoreApplication app(argc, argv);
    }
    // The environment and run.config-dir must point into the temporary home before SetUser and
    // DataManager run, so that paths taken from them do not lead to the real user's data.
    setenv("HOME", home.path().c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    std::filesystem::create_directories(home / "config");
    jwbase::AppConfig().ClearSettings();
    jwbase::AppConfig().SetValue("run.config-dir", (home / "config").string());
    (void)config.SetUser(kUid);
    data = std::make_unique<jwtalk::DataManager>(std::string(kUid) + "@chat.zarn.im");
    data->Load();
    pump = std::make_unique<jwtalk::TalkPump>();
    std::vector<jwtalk::Feed> stories;
    for (int id = 1; id <= kStored; ++id) {
      stories.push_back(Story(id));
    }
    PlainInsert(stories);
  }
  ~Account() override { config.Reset(/*save=*/false); }

  void PlainInsert(const std::vector<jwtalk::Feed>& stories) {
    const auto db = data->OpenFeedDb();
    SQLite::Transaction transaction(*db);
    // Prepared once and run for each story; unread is the constant 1 in the SQL. An exception
    // before commit() rolls the whole batch back when the transaction is destroyed.
    SQLite::Statement insert(*db,
                             "INSERT INTO feed(id, actor, [time], [type], stype, content, biz, "
                             "htmltpl, unread) VALUES(?,?,?,?,?,?,?,?,1)");
    for (const jwtalk::Feed& feed : stories) {
      // SQLite refuses new bindings on a statement that has been stepped and not reset. In the
      // first round this changes nothing.
      insert.reset();
      insert.bind(1, static_cast<int64_t>(feed.id));
      insert.bind(2, static_cast<int64_t>(feed.actor));
      insert.bind(3, feed.time);
      insert.bind(4, feed.type);
      insert.bind(5, feed.stype);
      insert.bind(6, feed.content);
      insert.bind(7, feed.biz);
      insert.bind(8, feed.htmltpl);
      insert.exec();
    }
    transaction.commit();
  }

  jwtalk::DataManager& GetDataManager() override { return *data; }
  jwtalk::TalkPump& GetTalkPump() override { return *pump; }
  jwtalk::UserConfigManager& GetUserConfig() override { return config; }
  std::string GetSelfUid() const override { return kUid; }
  // There is no window in the benchmark: both questions are answered no and both requests below do
  // nothing.
  bool IsMainWindowShown() const override { return false; }
  bool HasMainWindow() const override { return false; }
  void ShowMainWindow(int) override {}
  void OpenWebPage(const std::string&) override {}

  // Declared first and so destroyed last, after the pump, the data and the configuration that were
  // set up inside it.
  testing_support::TempDir home;
  jwtalk::UserConfigManager config;
  std::unique_ptr<jwtalk::DataManager> data;
  std::unique_ptr<jwtalk::TalkPump> pump;
};

// Moves the caller's counter on by kBatch: 5001 to 5200 in the first round, 5201 to 5400 in the
// next. No id comes twice in a run, so a batch holds only new stories, and the table grows as the
// run goes on.
std::vector<jwtalk::Feed> NewBatch(int64_t& next_id) {
  std::vector<jwtalk::Feed> batch;
  for (int i = 0; i < kBatch; ++i) {
    batch.push_back(Story(next_id++));
  }
  return batch;
}

void BM_StoreIntakeBatch(benchmark::State& state) {
  Account account;
  const jwtalk::DbFileOpener opener = account.data->GetFeedDbOpener();
  const std::vector<bool> unread_all(kBatch, false);
  int64_t next_id = kStored + 1;
  for (auto _ : state) {
    // Making the batch stays out of the time; freeing it at the end of the round is timed, here
    // and in the baseline alike.
    state.PauseTiming();
    std::vector<jwtalk::Feed> batch = NewBatch(next_id);
    state.ResumeTiming();
    benchmark::DoNotOptimize(jwtalk::FeedSession::StoreIntakeBatch(opener, batch, unread_all));
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_StoreIntakeBatch)->Unit(benchmark::kMillisecond);

// The baseline: the same inserts, one transaction, no check, on a connection opened the same way.
void BM_PlainInsertLoop(benchmark::State& state) {
  Account account;
  const jwtalk::DbFileOpener opener = account.data->GetFeedDbOpener();
  int64_t next_id = kStored + 1;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<jwtalk::Feed> batch = NewBatch(next_id);
    state.ResumeTiming();
    // Opening the connection and preparing the statement are inside the timed part, once per
    // batch.
    const auto db = opener.Open();
    SQLite::Transaction transaction(*db);
    SQLite::Statement insert(*db,
                             "INSERT INTO feed(id, actor, [time], [type], stype, content, biz, "
                             "htmltpl, unread) VALUES(?,?,?,?,?,?,?,?,1)");
    for (const jwtalk::Feed& feed : batch) {
      insert.reset();
      insert.bind(1, static_cast<int64_t>(feed.id));
      insert.bind(2, static_cast<int64_t>(feed.actor));
      insert.bind(3, feed.time);
      insert.bind(4, feed.type);
      insert.bind(5, feed.stype);
      insert.bind(6, feed.content);
      insert.bind(7, feed.biz);
      insert.bind(8, feed.htmltpl);
      insert.exec();
    }
    transaction.commit();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_PlainInsertLoop)->Unit(benchmark::kMillisecond);

void BM_QueryFeeds(benchmark::State& state) {
  Account account;
  jwtalk::FeedSession session(&account);
  for (auto _ : state) {
    // All 5,000 ids pass the condition, so the newest 200 come back, 5000 down to 4801. The limit
    // in the text has to equal kBatch, which the check below compares with.
    const auto feeds = session.QueryFeeds(" WHERE id > 0 ORDER BY [time] DESC  LIMIT 200");
    if (feeds.size() != kBatch) {
      state.SkipWithError("the query did not read 200 stories");
      break;
    }
  }
}
BENCHMARK(BM_QueryFeeds)->Unit(benchmark::kMillisecond);

}  // namespace
