#include "app/client.h"

#include "app_test_support.h"
#include "config/config_impl.h"
#include "db/database.h"
#include "db/scramble_table.h"
#include "storage/account_db.h"
#include "storage/common_accounts.h"
#include "storage/database_keys.h"
#include "storage/framework_time.h"
#include "storage/user_account_store.h"
#include "support/temp_dir.h"
#include "talk_test_support.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

namespace jwtalk {
namespace {

std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The account store of an earlier version, in its scrambled form: three accounts, logged in
// at different times.
void WriteScrambledCommonDb(const std::filesystem::path& folder) {
  const std::filesystem::path plain = folder / "plain.db";
  {
    SQLite::Database db = db::OpenDatabase(plain.string(), "");
    db.exec(
        "CREATE TABLE IF NOT EXISTS account(jid TEXT PRIMARY KEY, name TEXT UNIQUE, passwd "
        "TEXT, autologin INTEGER,show INTEGER, img BLOB, logintime INTEGER);");
    SQLite::Statement insert(db, "INSERT INTO account(jid,name,passwd,autologin,show,logintime) "
                                 "VALUES (?, ?, '', 0, 5, ?)");
    const int64_t now = ToFrameworkTimeCount(QDateTime::currentDateTime());
    struct Old {
      const char* jid;
      const char* name;
      int64_t age;
    };
    for (const Old& old : {Old{"1001@chat.zarn.im", "ann@example.org", 300},
                           Old{"1002@chat.zarn.im", "bob@example.org", 100},
                           Old{"1003@chat.zarn.im", "cy@example.org", 200}}) {
      insert.bind(1, old.jid);
      insert.bind(2, old.name);
      insert.bind(3, now - old.age);
      insert.exec();
      insert.reset();
    }
  }
  std::string bytes = ReadBytes(plain);
  db::XorWithScrambleTable(std::as_writable_bytes(std::span(bytes.data(), bytes.size())), 0);
  std::ofstream(folder / "common.db", std::ios::binary) << bytes;
  std::filesystem::remove(plain);
}

// What the saved-account store holds, in the order the rows were added.
std::vector<std::string> StoredUids() {
  SQLite::Database db = db::OpenDatabase(GetUserAccountStore().DatabasePath(), CommonDataDbKey());
  SQLite::Statement query(db, "SELECT uid FROM useraccount WHERE product='jwtalk' ORDER BY rowid");
  std::vector<std::string> uids;
  while (query.executeStep()) {
    uids.push_back(query.getColumn(0).getString());
  }
  return uids;
}

// A fresh folder for the configuration, the saved accounts and the claims.
void StartInFreshFolder(const testing_support::TempDir& dir) {
  UseFreshFolders(dir.path());
  ASSERT_TRUE(GetUserAccountStore().CreateTable((dir / "data").string()));
}

// The user's first running instance may log its saved account in by itself, also when asked
// twice; a second instance of the same user may not, and says so at its start.
TEST(ClientStart, OnlyTheFirstInstanceMayLogInAutomatically) {
  testing_support::TempDir dir;
  StartInFreshFolder(dir);
  Client first;
  EXPECT_TRUE(first.MayAutoLogIn());
  EXPECT_TRUE(first.MayAutoLogIn()) << "the instance claim is still this one's";
  talk_test::LogCapture log;
  first.Start(first.MayAutoLogIn(), false, "");
  EXPECT_TRUE(log.Contains("Client::Start Called ..., auto 1, com 0"));
  EXPECT_TRUE(first.auto_login());

  Client second;
  EXPECT_FALSE(second.MayAutoLogIn());
  second.Start(second.MayAutoLogIn(), false, "");
  EXPECT_TRUE(log.Contains("Client::Start Called ..., auto 0, com 0"));
  EXPECT_FALSE(second.auto_login());
}

// The first start after an upgrade, in the start-up's order (the old store is opened, then the
// Client starts): the scrambled old store's accounts move over, most recent log-in first; a
// second start reads nothing of the old store again.
TEST(ClientStart, ScrambledOldAccountStoreMigratesOnceMostRecentFirst) {
  testing_support::TempDir dir;
  StartInFreshFolder(dir);
  WriteScrambledCommonDb(dir.path());
  ASSERT_TRUE(IsScrambledDb((dir / "common.db").string()));
  OpenCommonDb(dir.path().string());

  {
    Client client;
    client.Start(false, false, "");
  }
  EXPECT_EQ(StoredUids(), (std::vector<std::string>{"1002", "1003", "1001"}));
  EXPECT_FALSE(IsScrambledDb((dir / "common.db").string()));

  {
    SQLite::Database db = db::OpenDatabase((dir / "common.db").string(), CommonDbKey());
    db.exec("INSERT INTO account(jid,name,passwd,autologin,show,logintime) "
            "VALUES ('1004@chat.zarn.im','dee@example.org','',0,5,1)");
  }
  {
    Client client;
    client.Start(false, false, "");
  }
  EXPECT_EQ(StoredUids().size(), 3U) << "the old store is read once";
}

}  // namespace
}  // namespace jwtalk
