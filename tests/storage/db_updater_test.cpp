/*
 * Checks the upgrade of account databases made by earlier versions. ScanFeedDatabases() has to run
 * first: it looks for the account with the oldest feed database and, if that one is old, fills the
 * items that Start() then works through. Progress comes back through callbacks on the GUI thread,
 * so the tests process events while they wait instead of blocking.
 */
#include "storage/db_updater.h"

#include "db/database.h"
#include "storage/account_db.h"
#include "storage/database_keys.h"
#include "storage_test_env.h"
#include "support/fixtures.h"
#include "support/qt_application.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace jwtalk {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// What an updater told the GUI thread, in order, with the time of the end.
struct Heard {
  std::vector<std::string> calls;
  Clock::time_point last_step, finished;
  bool done = false;
};

class DBUpdaterTest : public StorageTest {
 public:
  // The updater's callbacks need a running Qt application object, so it has to exist before a test
  // starts one.
  DBUpdaterTest() { testing_support::EnsureQtApplication("storage_tests"); }

  // Both files of the uid as this version makes them.
  void MakeCurrent(const std::string& uid) {
    std::string account, feed;
    GetAccountDbPaths(uid, account, feed);
    OpenAccountDbs(uid, account, feed);
  }
  // An account of an earlier version: a feed database without the newer tables and no account
  // database yet.
  void MakeOld(const std::string& uid, const std::string& feed_name = "") {
    std::string account, feed;
    GetAccountDbPaths(uid, account, feed);
    // Replaces only the file name. The key still belongs to the uid, which allows a readable
    // database under a name that yields another uid or none.
    if (!feed_name.empty()) feed = Path(feed_name);
    SQLite::Database db = db::OpenDatabase(feed, AccountDbKey(uid));
    db.exec("CREATE TABLE feed(id TEXT PRIMARY KEY, body TEXT)");
  }
  // Sets the file's last write `age` into the past.
  void Age(const std::string& name, std::chrono::hours age) {
    // File times have a clock of their own that need not share its epoch with the system clock, so
    // the age is subtracted within that clock.
    fs::last_write_time(Path(name), fs::file_time_type::clock::now() - age);
  }

  // The callbacks keep a reference to heard, so it must live for as long as a call can still
  // arrive.
  static void Listen(DBUpdater& updater, Heard& heard) {
    updater.WhenTotal = [&heard](int count) {
      heard.calls.push_back("total " + std::to_string(count));
    };
    updater.WhenStep = [&heard](int index) {
      heard.calls.push_back("step " + std::to_string(index));
      heard.last_step = Clock::now();
    };
    updater.WhenFinished = [&heard] {
      heard.calls.push_back("finished");
      heard.finished = Clock::now();
      heard.done = true;
    };
  }

  // Compared as a set, because a directory listing comes in no fixed order.
  static std::set<std::string> Uids(const DBUpdater& updater) {
    std::set<std::string> uids;
    for (const DBUpdater::UpdateItem& item : updater.items()) uids.insert(item.uid);
    return uids;
  }
};

TEST_F(DBUpdaterTest, ScanDecidesOnTheOldestAccountAndListsEveryFeedDatabase) {
  struct Case {
    const char* name;
    std::function<void(DBUpdaterTest&)> make;
    const char* oldest;
    std::set<std::string> uids;  // empty: nothing to upgrade
  };
  // The oldest feed database decides for all. In the first case 1002 is oldest at 5 hours and old,
  // so even the current 1001 is listed. With the ages swapped the current 1001 decides and nothing
  // is listed, although 1002 is still old.
  const Case cases[] = {
      {"old oldest account",
       [](DBUpdaterTest& t) {
         t.MakeCurrent("1001");
         t.MakeOld("1002");
         t.Age("1001.feed.db", 2h);
         t.Age("1002.feed.db", 5h);
       },
       "1002",
       {"1001", "1002"}},
      {"current oldest account, another one old",
       [](DBUpdaterTest& t) {
         t.MakeCurrent("1001");
         t.MakeOld("1002");
         t.Age("1001.feed.db", 5h);
         t.Age("1002.feed.db", 2h);
       },
       "1001",
       {}},
      {"a backup name counts, an empty uid does not",
       [](DBUpdaterTest& t) {
         // The uid is the part of the name before .feed.db, so this backup gives 1003, while a
         // name with nothing before it belongs to no account.
         t.MakeOld("1003", "1003.feed.db.bak");
         t.MakeOld("1004", ".feed.db");
         t.Age("1003.feed.db.bak", 5h);
         t.Age(".feed.db", 1h);
       },
       "1003",
       {"1003"}},
      {"a stray file of no account is the oldest: the oldest account decides",
       [](DBUpdaterTest& t) {
         t.MakeOld("1005");
         t.MakeOld("1004", ".feed.db");
         t.Age("1005.feed.db", 1h);
         // The stray file is older by four hours but has no uid, so it neither decides nor gets
         // listed.
         t.Age(".feed.db", 5h);
       },
       "1005",
       {"1005"}},
      {"no feed database", [](DBUpdaterTest&) {}, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one folder, so files of the case before would take part in the scan.
    for (const auto& entry : fs::directory_iterator(dir_.path())) fs::remove_all(entry.path());
    fs::create_directory(Path("1009.feed.db.dir"));  // a folder is no database
    c.make(*this);
    EXPECT_EQ(DBUpdater::FindOldestAccount(), c.oldest);
    DBUpdater updater;
    EXPECT_EQ(updater.ScanFeedDatabases(), static_cast<int>(c.uids.size()));
    EXPECT_EQ(Uids(updater), c.uids);
  }
}

TEST_F(DBUpdaterTest, UpgradesEveryAccountAndFinishesASecondAfterTheLast) {
  MakeCurrent("1001");
  MakeOld("1002");
  MakeOld("1005");
  // Makes 1002 the oldest account; as it is old, all three are listed, the current 1001 too.
  Age("1002.feed.db", 5h);
  DBUpdater updater;
  Heard heard;
  Listen(updater, heard);
  ASSERT_EQ(updater.ScanFeedDatabases(), 3);
  for (const DBUpdater::UpdateItem& item : updater.items()) {
    std::string account, feed;
    GetAccountDbPaths(item.uid, account, feed);
    EXPECT_EQ(item.account_path, account);
    EXPECT_EQ(item.feed_path, feed);
    EXPECT_EQ(item.key, AccountDbKey(item.uid));
  }
  updater.Start();
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents([&] { return heard.done; }, 30s));
  EXPECT_EQ(heard.calls,
            (std::vector<std::string>{"total 3", "step 0", "step 1", "step 2", "finished"}));
  // The end is due a second after the last step; the lower bound leaves room for a timer that
  // fires slightly early.
  EXPECT_GE(heard.finished - heard.last_step, 900ms);
  for (const char* uid : {"1001", "1002", "1005"}) {
    std::string account, feed;
    GetAccountDbPaths(uid, account, feed);
    // False means that nothing is left to upgrade. The two checks look at different files, the
    // first at the account database and the second at the feed database.
    EXPECT_FALSE(CheckFeedTableA(account, uid)) << uid;
    EXPECT_FALSE(CheckFeedTableB(feed, uid)) << uid;
  }
}

TEST_F(DBUpdaterTest, AFailingAccountCountsAsDoneAndIsLeftAsItIs) {
  MakeOld("1001");
  MakeOld("1002");
  // 1001 has to be the oldest so that the scan decides on it: its feed database is old, and only
  // its account file is broken.
  Age("1001.feed.db", 5h);
  // The account database of 1001 is no database under its key.
  const std::string garbage(4096, '\x5a');
  testing_support::WriteFileBytes(Path("1001.db"), garbage);
  DBUpdater updater;
  Heard heard;
  Listen(updater, heard);
  ASSERT_EQ(updater.ScanFeedDatabases(), 2);
  updater.Start();
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents([&] { return heard.done; }, 30s));
  // The total, two steps and the end make four calls, so the failing account gets its step like
  // the other.
  EXPECT_EQ(heard.calls.size(), 4u);
  EXPECT_EQ(heard.calls.back(), "finished");
  EXPECT_EQ(testing_support::ReadFileBytes(Path("1001.db")), garbage);  // nothing moved or lost
  EXPECT_EQ(CountLogLines("upgrade of the databases of 1001 failed"), 1);
  // The failure of 1001 does not stop the run: 1002 is upgraded all the same.
  EXPECT_FALSE(CheckFeedTableB(Path("1002.feed.db"), "1002"));
}

TEST_F(DBUpdaterTest, NothingArrivesOnceTheUpdaterIsGone) {
  MakeOld("1001");
  MakeOld("1002");
  // Lives outside the block, so a call that came after the updater's end would be recorded here
  // and fail the test.
  Heard heard;
  {
    DBUpdater updater;
    Listen(updater, heard);
    ASSERT_EQ(updater.ScanFeedDatabases(), 2);
    updater.Start();
  }
  // The condition is never true, so events are processed for the full 1.5 seconds, long enough for
  // the end signal with its delay of a second.
  testing_support::WaitUntilProcessingEvents([] { return false; }, 1500ms);
  // Not even the total is there, which shows that Start() itself calls nothing back before it
  // returns.
  EXPECT_TRUE(heard.calls.empty());
}

}  // namespace
}  // namespace jwtalk
