#include "app/client.h"

#include "app_test_support.h"
#include "app/pre_update_wnd.h"
#include "db/database.h"
#include "storage/account_db.h"
#include "storage/database_keys.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "talk_test_support.h"

#include <QApplication>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace jwtalk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr char kStartLine[] = "Client::Start Called ...";

// One account's files as an earlier version left them, under the account's real key: a buddy
// table without the version column and a feed table without the later columns and tables,
// each with a row the upgrade must keep. `age` puts the feed file's last write into the past.
void WriteEarlierVersionAccount(const std::string& uid, std::chrono::hours age) {
  std::string account, feed;
  GetAccountDbPaths(uid, account, feed);
  {
    SQLite::Database db = db::OpenDatabase(account, AccountDbKey(uid));
    db.exec(
        "CREATE TABLE buddy(jid TEXT PRIMARY KEY, name TEXT, status TEXT, photo TEXT, "
        "active_time INTEGER, img BLOB, richstatus TEXT DEFAULT '', vip INTEGER DEFAULT "
        "-2147483648)");
    db.exec(
        "CREATE TABLE message(id INTEGER PRIMARY KEY, [from] TEXT, [to] TEXT, [when] INTEGER, "
        "[type] INTEGER, [topic] TEXT, [body] TEXT, [thread] TEXT, [format] TEXT, [param] TEXT)");
    db.exec("INSERT INTO buddy(jid, name) VALUES ('7@chat.zarn.im', 'Old friend')");
    db.exec("INSERT INTO message([from], [body]) VALUES ('7@chat.zarn.im', 'kept')");
  }
  {
    SQLite::Database db = db::OpenDatabase(feed, AccountDbKey(uid));
    db.exec(
        "CREATE TABLE feed(id INTEGER, t_id INTEGER PRIMARY KEY AUTOINCREMENT, actor INTEGER, "
        "[time] INTEGER, type INTEGER, typen TEXT, stype INTEGER, stypen TEXT, resource TEXT, "
        "content TEXT, link TEXT, template TEXT, icon TEXT, relation INTEGER DEFAULT 0, unread "
        "INTEGER DEFAULT 1, aid TEXT, pid TEXT)");
    db.exec("INSERT INTO feed(id, content) VALUES (11, 'story')");
  }
  fs::last_write_time(feed, fs::file_time_type::clock::now() - age);
}

bool UpgradeWindowOpen() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (dynamic_cast<PreUpdateWnd*>(widget) != nullptr && widget->isVisible()) return true;
  }
  return false;
}

class ClientUpgradeTest : public ::testing::Test {
 protected:
  ClientUpgradeTest() { UseFreshFolders(dir_.path()); }
  ~ClientUpgradeTest() override {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  testing_support::TempDir dir_;
  talk_test::LogCapture log_;
};

// The first start after an update: the earlier version's files are upgraded behind the
// progress window, and only then does the Client start; their rows are all still there. A
// second account whose file its key does not open is logged and left byte for byte.
TEST_F(ClientUpgradeTest, AnUpdatedProgramUpgradesEarlierDatabasesBeforeItStarts) {
  WriteEarlierVersionAccount("1001", 5h);
  const fs::path foreign = dir_.path() / "1002.feed.db";
  {
    SQLite::Database db = db::OpenDatabase(foreign.string(), "not the account's key");
    db.exec("CREATE TABLE feed(id INTEGER)");
  }
  const std::string foreign_bytes = testing_support::ReadFileBytes(foreign);

  Client client;
  client.Run(true, false, false, "");
  EXPECT_TRUE(UpgradeWindowOpen());
  EXPECT_FALSE(log_.Contains(kStartLine)) << "the Client started before the upgrade";
  ASSERT_TRUE(testing_support::WaitUntilProcessingEvents(
      [&] { return log_.Contains(kStartLine); }, 30s));
  EXPECT_FALSE(UpgradeWindowOpen()) << "the window goes before the start";

  std::string account, feed;
  GetAccountDbPaths("1001", account, feed);
  EXPECT_FALSE(CheckFeedTableA(account, "1001"));
  EXPECT_FALSE(CheckFeedTableB(feed, "1001"));
  SQLite::Database accounts = db::OpenDatabase(account, AccountDbKey("1001"));
  EXPECT_EQ(accounts.execAndGet("select name from buddy").getString(), "Old friend");
  EXPECT_EQ(accounts.execAndGet("select body from message").getString(), "kept");
  SQLite::Database feeds = db::OpenDatabase(feed, AccountDbKey("1001"));
  EXPECT_EQ(feeds.execAndGet("select content from feed").getString(), "story");

  EXPECT_EQ(testing_support::ReadFileBytes(foreign), foreign_bytes);
  EXPECT_TRUE(log_.Contains("[DB] upgrade of the databases of 1002 failed")) << log_.all();
}

// Without an update the Client starts at once and the files stay as they are; with an update
// but current files it starts at once too, showing nothing.
TEST_F(ClientUpgradeTest, WithoutAnUpdateOrWithCurrentFilesTheStartIsImmediate) {
  struct Case {
    const char* name;
    bool program_updated;
    bool current_files;
  };
  for (const Case& c : {Case{"not updated, earlier files", false, false},
                        Case{"updated, current files", true, true}}) {
    SCOPED_TRACE(c.name);
    UseFreshFolders(dir_.path() / c.name);
    std::string account, feed;
    GetAccountDbPaths("1001", account, feed);
    if (c.current_files) {
      OpenAccountDbs("1001", account, feed);
    } else {
      WriteEarlierVersionAccount("1001", 1h);
    }
    const std::string before = testing_support::ReadFileBytes(feed);
    talk_test::LogCapture log;
    Client client;
    client.Run(c.program_updated, false, false, "");
    EXPECT_TRUE(log.Contains(kStartLine));
    EXPECT_FALSE(UpgradeWindowOpen());
    EXPECT_EQ(testing_support::ReadFileBytes(feed), before);
  }
}

}  // namespace
}  // namespace jwtalk
