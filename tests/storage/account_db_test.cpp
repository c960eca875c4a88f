/*
 * Checks the life of an account's two SQLite files, the account database and the feed database:
 * where they lie, which key opens them, how they are created and how older ones are brought up to
 * date. The tests write a file in some earlier state, run the code that opens or loads it, then
 * open the file again under its key and compare schema, rows or raw bytes. Log lines are counted
 * where they are the sign of which way the code went. Settings come from the shared AppConfig, so
 * paths and keys depend on what a test has set before it asks for them.
 */
#include "storage/account_db.h"

#include "config/config_impl.h"
#include "db/database.h"
#include "db/scramble_table.h"
#include "net/logging.h"
#include "storage/data_manager.h"
#include "storage/database_keys.h"
#include "storage_test_env.h"
#include "support/fixtures.h"

#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <regex>
#include <string>
#include <vector>

namespace jwtalk {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

// The part before the @ names the account: it starts the file names and the database key.
constexpr char kJid[] = "1001@chat.zarn.im";

// The comparison lets whole schemas be compared as vectors, and the stream operator makes a
// mismatch print as readable SQL.
struct SchemaEntry {
  std::string name;
  std::string sql;
  friend bool operator==(const SchemaEntry&, const SchemaEntry&) = default;
  friend std::ostream& operator<<(std::ostream& out, const SchemaEntry& e) {
    return out << e.name << ": " << e.sql;
  }
};

// Rows without sql are left out because SQLite adds indexes of its own for primary keys and stores
// no statement for them. Sorting by name makes the result independent of the order in which tables
// were created.
std::vector<SchemaEntry> ReadSchema(const std::string& path, const std::string& key) {
  SQLite::Database db = db::OpenDatabase(path, key);
  SQLite::Statement query(db,
                          "select name, sql from sqlite_master where sql is not null "
                          "order by name");
  std::vector<SchemaEntry> schema;
  while (query.executeStep()) {
    schema.push_back({query.getColumn(0).getString(), query.getColumn(1).getString()});
  }
  return schema;
}

// SQLite keeps the text of a CREATE statement nearly as it was written and adds later columns at
// its end. Spacing, brackets and column order therefore count here, and a new column has to give
// the same text in a new file as in an upgraded one. The entries must stay sorted by name, as
// ReadSchema returns them.
const std::vector<SchemaEntry> kAccountSchema = {
    {"buddy",
     "CREATE TABLE buddy(jid TEXT PRIMARY KEY, name TEXT, status TEXT, photo TEXT, active_time "
     "INTEGER, img BLOB, richstatus TEXT DEFAULT '', vip INTEGER DEFAULT -2147483648, version "
     "INTEGER)"},
    {"buddy_requests",
     "CREATE TABLE buddy_requests(jid TEXT PRIMARY KEY, [name] TEXT, [when] INTEGER, [type] "
     "INTEGER)"},
    {"group", "CREATE TABLE [group](jid TEXT, name TEXT)"},
    {"message",
     "CREATE TABLE message(id INTEGER PRIMARY KEY, [from] TEXT, [to] TEXT, [when] INTEGER, "
     "[type] INTEGER, [topic] TEXT, [body] TEXT, [thread] TEXT, [format] TEXT, [param] TEXT)"},
    {"muc_basic_info",
     "CREATE TABLE muc_basic_info(jid TEXT PRIMARY KEY, subject TEXT, title TEXT, jid_list TEXT, "
     "photo TEXT, active_time INTEGER)"},
    {"muc_participants",
     "CREATE TABLE muc_participants(room TEXT, nick TEXT, participant TEXT, PRIMARY KEY(room, "
     "nick))"},
    {"rect_at_buddy", "CREATE TABLE rect_at_buddy(jid TEXT PRIMARY KEY, time INTEGER)"},
};

// The space at the end of the index statements is part of the stored text. SQLite creates
// sqlite_sequence itself because feed has an AUTOINCREMENT column. The unique indexes on biz and
// on biz, rid and fid are what stop an item or a reply from being stored twice.
const std::vector<SchemaEntry> kFeedSchema = {
    {"feed",
     "CREATE TABLE feed(id INTEGER, t_id INTEGER PRIMARY KEY AUTOINCREMENT, actor INTEGER, "
     "[time] INTEGER, type INTEGER, typen TEXT, stype INTEGER, stypen TEXT, resource TEXT, "
     "content TEXT, link TEXT, template TEXT, icon TEXT, relation INTEGER DEFAULT 0, unread "
     "INTEGER DEFAULT 1, aid TEXT, pid TEXT, replycount INTEGER DEFAULT 0, likescount INTEGER "
     "DEFAULT 0, sharecount INTEGER DEFAULT 0, liked INTEGER DEFAULT 0, canlike INTEGER DEFAULT "
     "0, fbid TEXT, biz TEXT NOT NULL DEFAULT '', starred INTEGER DEFAULT 0, htmltpl TEXT "
     "DEFAULT '')"},
    {"feed_actor_index", "CREATE INDEX feed_actor_index ON feed(actor) "},
    {"feed_biz_index", "CREATE UNIQUE INDEX feed_biz_index ON feed(biz) "},
    {"feed_index", "CREATE INDEX feed_index ON feed(unread) "},
    {"feed_starred_index", "CREATE INDEX feed_starred_index ON feed(starred) "},
    {"feedreply",
     "CREATE TABLE feedreply(biz TEXT, rid INTEGER, fid INTEGER, ruid INTEGER, content TEXT, "
     "template TEXT)"},
    {"feedreply_index", "CREATE INDEX feedreply_index ON feedreply(biz) "},
    {"feedreply_key_index", "CREATE UNIQUE INDEX feedreply_key_index ON feedreply(biz, rid, fid) "},
    {"feeds_block_buddy", "CREATE TABLE feeds_block_buddy(jid TEXT PRIMARY KEY)"},
    {"focus",
     "CREATE TABLE focus(biz TEXT PRIMARY KEY, [time] INTEGER DEFAULT 0,unhandled INTEGER "
     "DEFAULT 0)"},
    {"sqlite_sequence", "CREATE TABLE sqlite_sequence(name,seq)"},
};

class AccountDbTest : public StorageTest {
 protected:
  // Worked out when the test object is built, so a key setting changed later inside a test does
  // not alter it.
  const std::string key_ = AccountDbKey("1001");
};

TEST_F(AccountDbTest, PathsJoinTheFoldersWithOneSeparator) {
  // Set once with and once without a separator at the end; both must give the same path, without a
  // doubled separator.
  jwbase::AppConfig().SetValue("run.config-dir", std::string("/data/"));
  EXPECT_EQ(AccountDbPath(kJid), "/data/1001.db");
  jwbase::AppConfig().SetValue("run.config-dir", std::string("/data"));
  EXPECT_EQ(AccountDbPath(kJid), "/data/1001.db");
  EXPECT_EQ(FeedDbPath(kJid), "/data/1001.feed.db");
  // Until this is set the feed file lies beside the account file, as the check above shows. From
  // here on only the feed path changes.
  jwbase::AppConfig().SetValue("main.feed-path", std::string("/feeds"));
  std::string account;
  std::string feed;
  GetAccountDbPaths("1001", account, feed);
  EXPECT_EQ(account, "/data/1001.db");
  EXPECT_EQ(feed, "/feeds/1001.feed.db");
  EXPECT_EQ(AccountDbKey("1001"), "1001q4tn_p@2!");
}

TEST_F(AccountDbTest, DatabaseKeysDefaultToTheBuiltInValuesAndFollowTheirSettings) {
  EXPECT_EQ(CommonDataDbKey(), "q4tn_p@2!_WSX&");
  EXPECT_EQ(CommonDbKey(), "q4tn_p@2!");
  jwbase::AppConfig().SetValue("db.common-key", std::string("other"));
  jwbase::AppConfig().SetValue("db.commondata-key", std::string("other data"));
  // The account key is the account name followed by the common key, so a new common key changes it
  // at once. The key for the common data is a setting of its own.
  EXPECT_EQ(AccountDbKey("1001"), "1001other");
  EXPECT_EQ(CommonDataDbKey(), "other data");
  // Removing the settings brings the built-in values back, which shows that the keys are read anew
  // for each call. It also keeps the changed keys from reaching later tests.
  jwbase::AppConfig().RemoveBranch("db.common-key");
  jwbase::AppConfig().RemoveBranch("db.commondata-key");
  EXPECT_EQ(AccountDbKey("1001"), "1001q4tn_p@2!");
}

TEST_F(AccountDbTest, NewFilesAndSecondStartsHoldExactlyTheCurrentSchema) {
  const std::string account = Path("1001.db");
  const std::string feed = Path("1001.feed.db");
  OpenAccountDbs("1001", account, feed);
  EXPECT_EQ(ReadSchema(account, key_), kAccountSchema);
  EXPECT_EQ(ReadSchema(feed, key_), kFeedSchema);
  EXPECT_EQ(CountLogLines("[DB] alter tables done!"), 1);
  EXPECT_EQ(CountLogLines("[DB] alter feed tables done!"), 1);
  // Checked before the second start, because that one does log lines with this word.
  EXPECT_EQ(CountLogLines("error"), 0);
  EXPECT_FALSE(CheckFeedTableA(account, "1001"));
  EXPECT_FALSE(CheckFeedTableB(feed, "1001"));

  OpenAccountDbs("1001", account, feed);
  EXPECT_EQ(ReadSchema(account, key_), kAccountSchema);
  EXPECT_EQ(ReadSchema(feed, key_), kFeedSchema);
  // On a second start the alterations have been made already, so one error line per file is
  // expected. The unchanged schemas above show that the line does no harm.
  EXPECT_EQ(CountLogLines("[DB] alter tables error!"), 1);
  EXPECT_EQ(CountLogLines("[DB] alter feed tables error!"), 1);
  // The column additions find their columns present and say nothing.
  EXPECT_EQ(CountLogLines("DataManager::FeedDb create error:"), 0);
  EXPECT_EQ(CountLogLines("duplicate column name"), 0);
}

// Each entry builds the tables as an earlier schema had them. Comparing with kAccountSchema
// afterwards covers the missing columns, the order in which they are added and the tables that the
// old file didn't have at all.
TEST_F(AccountDbTest, OlderAccountSchemasUpgradeToTheCurrentOneAndRewriteOldJidsOnce) {
  struct Version {
    const char* name;
    std::vector<const char*> statements;
  };
  const Version versions[] = {
      {"first release: no rich status, vip, version, format or param",
       {"CREATE TABLE buddy(jid TEXT PRIMARY KEY, name TEXT, status TEXT, photo TEXT, "
        "active_time INTEGER, img BLOB)",
        "CREATE TABLE message(id INTEGER PRIMARY KEY, [from] TEXT, [to] TEXT, [when] INTEGER, "
        "[type] INTEGER, [topic] TEXT, [body] TEXT, [thread] TEXT)"}},
      {"rich status, no vip or version",
       {"CREATE TABLE buddy(jid TEXT PRIMARY KEY, name TEXT, status TEXT, photo TEXT, "
        "active_time INTEGER, img BLOB, richstatus TEXT DEFAULT '')",
        "CREATE TABLE message(id INTEGER PRIMARY KEY, [from] TEXT, [to] TEXT, [when] INTEGER, "
        "[type] INTEGER, [topic] TEXT, [body] TEXT, [thread] TEXT, [format] TEXT, [param] "
        "TEXT)"}},
      {"vip, no version",
       {"CREATE TABLE buddy(jid TEXT PRIMARY KEY, name TEXT, status TEXT, photo TEXT, "
        "active_time INTEGER, img BLOB, richstatus TEXT DEFAULT '', vip INTEGER DEFAULT "
        "-2147483648)",
        "CREATE TABLE message(id INTEGER PRIMARY KEY, [from] TEXT, [to] TEXT, [when] INTEGER, "
        "[type] INTEGER, [topic] TEXT, [body] TEXT, [thread] TEXT, [format] TEXT, [param] "
        "TEXT)"}},
  };
  for (const Version& version : versions) {
    SCOPED_TRACE(version.name);
    // The index is the distance of the entry from the start of the array, which works because the
    // loop variable is a reference and not a copy. Each version gets a file of its own this way.
    const std::string path =
        Path(std::string("old-") + std::to_string(&version - versions) + ".db");
    {
      // The inner block closes this connection before CreateAccountDb opens the same file.
      SQLite::Database db = db::OpenDatabase(path, key_);
      for (const char* sql : version.statements) {
        db.exec(sql);
      }
      db.exec(
          "CREATE TABLE muc_basic_info(jid TEXT PRIMARY KEY, subject TEXT, title TEXT, jid_list "
          "TEXT, photo TEXT, active_time INTEGER)");
      // The rows use the old host name. After the upgrade the ids in buddy and muc_basic_info must
      // have the new one, and the message body must still be there.
      db.exec("INSERT INTO buddy(jid, name) VALUES ('7@jabber.zarn.im', 'Old')");
      db.exec("INSERT INTO muc_basic_info(jid) VALUES ('r1@jabber.zarn.im')");
      db.exec("INSERT INTO message([from], [body]) VALUES ('7@jabber.zarn.im', 'hello')");
    }
    CreateAccountDb(path, key_);
    CreateAccountDb(path, key_);  // a second start changes nothing more
    EXPECT_EQ(ReadSchema(path, key_), kAccountSchema);
    SQLite::Database db = db::OpenDatabase(path, key_);
    EXPECT_EQ(db.execAndGet("select jid from buddy").getString(), "7@chat.zarn.im");
    EXPECT_EQ(db.execAndGet("select jid from muc_basic_info").getString(), "r1@chat.zarn.im");
    EXPECT_EQ(db.execAndGet("select body from message").getString(), "hello");
  }
}

TEST_F(AccountDbTest, FeedMigrationGivesOldItemsTheirIdAsBizEvenWhenIdsRepeat) {
  const std::string path = Path("1001.feed.db");
  {
    SQLite::Database db = db::OpenDatabase(path, key_);
    db.exec(
        "CREATE TABLE feed(id INTEGER, t_id INTEGER PRIMARY KEY AUTOINCREMENT, actor INTEGER, "
        "[time] INTEGER, type INTEGER, typen TEXT, stype INTEGER, stypen TEXT, resource TEXT, "
        "content TEXT, link TEXT, template TEXT, icon TEXT, relation INTEGER DEFAULT 0, unread "
        "INTEGER DEFAULT 1, aid TEXT, pid TEXT)");
    // Item 11 is there twice. biz gets a unique index, so simply copying the id into it would fail
    // on the second copy.
    db.exec("INSERT INTO feed(id, content) VALUES (11, 'a'), (12, 'b'), (11, 'a again')");
  }
  ASSERT_TRUE(DataManager::FeedDb(path, key_));
  EXPECT_EQ(CountLogLines("[DB] alter feed tables done!"), 1);
  EXPECT_EQ(ReadSchema(path, key_), kFeedSchema);

  SQLite::Database db = db::OpenDatabase(path, key_);
  SQLite::Statement rows(db, "select t_id, biz, unread, starred from feed order by t_id");
  std::vector<std::string> got;
  while (rows.executeStep()) {
    // Makes one string per row: t_id, biz, then unread and starred without a space between them.
    // "1 11:1 00" is row 1 with biz 11:1, neither unread nor starred. The rows were inserted with
    // unread at its default of 1, so the migration also marks old items as read.
    got.push_back(rows.getColumn(0).getString() + " " + rows.getColumn(1).getString() + " " +
                  rows.getColumn(2).getString() + rows.getColumn(3).getString());
  }
  // The latest copy of item 11 keeps the plain id; the older one is told apart by its t_id.
  EXPECT_EQ(got, (std::vector<std::string>{"1 11:1 00", "2 12 00", "3 11 00"}));
}

TEST_F(AccountDbTest, LoadMovesAsideAFileUnderAnotherKeyAndStartsAnEmptyOne) {
  const std::string account = Path("1001.db");
  {
    SQLite::Database db = db::OpenDatabase(account, "another key");
    db.exec("CREATE TABLE buddy(jid TEXT PRIMARY KEY)");
  }
  // Taken before the load, to show later that the file was moved as it was and not rewritten.
  const std::string foreign = ReadFileBytes(account);
  {
    // The manager lives in a block of its own, so it is gone before the files are examined.
    DataManager manager(kJid);
    manager.Load();
    // Loading goes on with a new, empty database, so the account's own entry must exist even
    // though the old file couldn't be read.
    EXPECT_NE(manager.GetSelf(), nullptr);
  }
  EXPECT_EQ(ReadFileBytes(Path("1001.db.unreadable")), foreign);
  EXPECT_TRUE(db::IsDatabaseUnderKey(account, key_));
  EXPECT_EQ(CountLogLines("moved aside to " + Path("1001.db.unreadable")), 1);
}

TEST_F(AccountDbTest, StorageLinesReachTheLogFileWithSeverityFileAndLine) {
  const std::string log_path = Path("zarn.log");
  ASSERT_TRUE(net::Log::OpenFile(log_path));
  {
    // Leaves a file that the account's key doesn't open, so that the load below has an error to
    // log as well as its usual line.
    SQLite::Database db = db::OpenDatabase(Path("1001.db"), "another key");
    db.exec("CREATE TABLE buddy(jid TEXT PRIMARY KEY)");
  }
  {
    DataManager manager(kJid);
    manager.Load();
  }
  // Closed before the file is read, so that nothing is still waiting to be written.
  net::Log::CloseFile();
  const std::string log = ReadFileBytes(log_path);
  for (const std::regex& expected :
       {std::regex(R"(\n[-0-9: ]+ ERROR account_db\.cpp:[0-9]+: Database \S+1001\.db is not a )"
                   R"(database under its key; moved aside to \S+1001\.db\.unreadable\n)"),
        std::regex(R"(\n[-0-9: ]+ INFO account_db\.cpp:[0-9]+: \[DB\] alter tables done!\n)")}) {
    // The patterns begin with a line break to tie them to the start of a line. The one put before
    // the log lets them match its first line too.
    EXPECT_TRUE(std::regex_search("\n" + log, expected)) << log;
  }
}

TEST_F(AccountDbTest, FeedFilesOfAnOldFeedFolderMoveIntoTheConfigurationFolder) {
  const fs::path old_feeds = dir_ / "feeds";
  fs::create_directories(old_feeds);
  // Only the feed file matters here; the account path is a spare name, so that the load below
  // creates the account file itself.
  OpenAccountDbs("1001", Path("unused.db"), (old_feeds / "1001.feed.db").string());
  jwbase::AppConfig().SetValue("main.feed-path", old_feeds.string());

  DataManager manager(kJid);
  manager.Load();
  EXPECT_EQ(manager.GetFeedDbPath(), ConfigDir() + "/1001.feed.db");
  EXPECT_FALSE(fs::exists(old_feeds / "1001.feed.db"));
  EXPECT_TRUE(db::IsDatabaseUnderKey(manager.GetFeedDbPath(), key_));
  // The setting must follow the file. With the old folder still in it, the next start would look
  // for the feed file where it no longer is.
  EXPECT_EQ(jwbase::AppConfig().GetString("main.feed-path"), ConfigDir());
}

TEST_F(AccountDbTest, AFeedFolderThatIsTheConfigurationFolderKeepsItsFiles) {
  // The same folder spelt with a trailing separator must not copy a file onto itself.
  const std::string feed = Path("1001.feed.db");
  OpenAccountDbs("1001", Path("1001.db"), feed);
  const std::string before = ReadFileBytes(feed);
  // The second value is an empty setting. In both cases the feed file must keep exactly the bytes
  // it had.
  for (const std::string& setting : {ConfigDir() + "/", std::string()}) {
    SCOPED_TRACE("main.feed-path=" + setting);
    jwbase::AppConfig().SetValue("main.feed-path", setting);
    CheckDbFiles(Path("1001.db"), feed, key_);
    EXPECT_EQ(ReadFileBytes(feed), before);
  }
}

TEST_F(AccountDbTest, RecognisesAndConvertsScrambledFiles) {
  const std::string plain = Path("plain.db");
  {
    SQLite::Database db = db::OpenDatabase(plain, "");
    db.exec("CREATE TABLE buddy(jid TEXT PRIMARY KEY, name TEXT)");
    db.exec("INSERT INTO buddy VALUES ('7@chat.zarn.im', 'Seven')");
  }
  std::string bytes = ReadFileBytes(plain);
  // XOR with the same table undoes itself, so this one call scrambles a plain file just as it
  // would restore a scrambled one. The 0 is the position in the file at which the bytes start.
  db::XorWithScrambleTable(std::as_writable_bytes(std::span(bytes.data(), bytes.size())), 0);
  const std::string scrambled = Path("1001.db");
  WriteFileBytes(scrambled, bytes);
  // A SQLite file starts with a 16-byte signature, so 15 bytes are one too few to recognise it by.
  WriteFileBytes(Path("short.db"), bytes.substr(0, 15));
  OpenAccountDbs("2002", Path("encrypted.db"), Path("encrypted.feed.db"));

  EXPECT_TRUE(IsScrambledDb(scrambled));
  // Widens each char by itself, which gives the right path only while the characters are ASCII.
  EXPECT_TRUE(IsScrambledDb(std::u16string(scrambled.begin(), scrambled.end())));  // ASCII path
  EXPECT_FALSE(IsScrambledDb(plain));
  EXPECT_FALSE(IsScrambledDb(Path("encrypted.db")));
  EXPECT_FALSE(IsScrambledDb(Path("short.db")));
  EXPECT_FALSE(IsScrambledDb(Path("missing.db")));

  ASSERT_EQ(ConvertScrambledDb(scrambled, key_), 0);
  // The temporary file beside the database must be gone once the conversion has succeeded.
  EXPECT_FALSE(fs::exists(scrambled + "_tmp.db"));
  SQLite::Database db = db::OpenDatabase(scrambled, key_);
  EXPECT_EQ(db.execAndGet("select name from buddy").getString(), "Seven");
  // The result must be encrypted under the account's key; opening with that key above and refusing
  // the empty one here show the two sides of that.
  EXPECT_FALSE(db::IsDatabaseUnderKey(scrambled, ""));
}

TEST_F(AccountDbTest, DescramblingCarriesTheTableAcrossChunkBorders) {
  std::string bytes(5000, '\0');
  // A fixed seed gives the same bytes on each run, so a failure can be repeated. The cast keeps
  // the low eight bits of each number.
  std::mt19937 random(7);
  for (char& c : bytes) {
    c = static_cast<char>(random());
  }
  const std::string path = Path("blob");
  WriteFileBytes(path, bytes);
  ASSERT_EQ(DescrambleFile(path), 0);
  const std::string out = ReadFileBytes(path);
  ASSERT_EQ(out.size(), bytes.size());
  // The positions lie on both sides of 255, 2048 and 4096, with the first and the last byte added.
  // A table position that started again with a new chunk would show up there.
  for (size_t offset : {size_t{0}, size_t{254}, size_t{255}, size_t{2047}, size_t{2048},
                        size_t{4095}, size_t{4096}, size_t{4999}}) {
    SCOPED_TRACE(offset);
    // XOR of output and input leaves the table byte that was applied, which must be the one for
    // the position in the whole file.
    EXPECT_EQ(static_cast<uint8_t>(out[offset] ^ bytes[offset]), db::ScrambleTableByte(offset));
  }
  // A file that can't be opened gives -1, where success gives 0.
  EXPECT_EQ(DescrambleFile(Path("missing")), -1);
}

}  // namespace
}  // namespace jwtalk
