/*
 * Checks how the data manager's model gets into the account database and back. One test flushes a
 * filled manager and loads the file into a second one, another loads rows written with plain SQL,
 * and the others open files that are under a foreign key or cannot be opened. A flush empties the
 * model, so records and pointers taken from a manager are of no use after it.
 */
#include "db/database.h"
#include "storage/account_db.h"
#include "storage/data_manager.h"
#include "storage/database_keys.h"
#include "storage/db_attempts.h"
#include "storage_test_env.h"
#include "support/fixtures.h"

#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace jwtalk {
namespace {

constexpr char kJid[] = "1001@chat.zarn.im";

std::string Jid(const std::string& node) { return node + "@chat.zarn.im"; }

// Subscribes in its constructor, so it has to exist before Load() to hear what the load raises.
// Added groups are kept by name, in the order of their signals.
class Counter : public sigslot::has_slots<> {
 public:
  explicit Counter(DataManager& manager) {
    manager.SignalBuddyChanged.connect(this, &Counter::OnBuddy);
    manager.SignalGroupChanged.connect(this, &Counter::OnGroup);
    manager.SignalBuddyGroupChanged.connect(this, &Counter::OnMembership);
  }
  int buddy = 0;
  int membership = 0;
  std::vector<std::string> groups_added;

 private:
  void OnBuddy(Buddy*, DataChangeType) { ++buddy; }
  void OnGroup(Group* group, DataChangeType type) {
    if (type == kDataAdded) {
      groups_added.push_back(group->name);
    }
  }
  void OnMembership(Buddy*, Group*, DataChangeType) { ++membership; }
};

class DataManagerDbTest : public StorageTest {
 protected:
  // The key belongs to uid 1001, the node of kJid, so rows written through this handle can be read
  // by a manager made for kJid.
  SQLite::Database OpenAccount() {
    return db::OpenDatabase(AccountDbPath(kJid), AccountDbKey("1001"));
  }
};

TEST_F(DataManagerDbTest, AFlushedModelLoadsBackWithItsGroupsRoomsAndOwnRecord) {
  {
    // The block ends the first manager before the second one opens the same file, so the checks
    // below see only what reached the disk.
    DataManager manager(kJid);
    manager.Load();
    // The resource is no part of the record's identity: the lookups below find it under the bare
    // jid.
    Buddy ann{net::Jid(Jid("2001") + "/pc")};
    ann.name = "Ann";
    ann.status = "busy";
    ann.richstatus = "<a>rich</a>";
    ann.photo = "http://pic/2001.png";
    ann.vip = 3;
    ann.version = 1'700'000'000;
    manager.AddBuddy(ann, {"Work", "Home"});
    manager.AddGroup("Empty");
    manager.GetOrAddStranger(Jid("2002"));
    manager.ClearStrangers();     // the stranger goes to the unnamed group, 陌生人 is deleted
    manager.GetStrangersGroup();  // an empty special group: not written
    manager.GetSelf()->name = "Me";
    // The last argument is the listed flag. With false the text is read as the list of
    // participants, which comes back below with its closing comma.
    manager.AddOrUpdateMucRecord(net::Jid("room1@muc.chat.zarn.im"), Jid("2001"), false);
    manager.AddOrUpdateMucRecord(net::Jid("room2@muc.chat.zarn.im"), "Listed room", true);
    manager.FlushIfDirty();
    // The flush writes the model and then lets go of it, the own record included, so GetSelf()
    // answers null from here on.
    EXPECT_TRUE(manager.GetBuddies().empty());
    EXPECT_EQ(manager.GetSelf(), nullptr);
  }

  DataManager manager(kJid);
  Counter counter(manager);
  manager.Load();
  // A load announces its groups but no buddies or memberships, so a view has to read those from
  // the model once Load() returns.
  EXPECT_EQ(counter.buddy, 0);
  EXPECT_EQ(counter.membership, 0);
  // The unnamed group is made silently; the recent contacts exist after every load.
  EXPECT_EQ(counter.groups_added,
            (std::vector<std::string>{"Empty", "Home", "Work", "最近联系人"}));

  Buddy* ann = manager.GetBuddy(Jid("2001"));
  ASSERT_NE(ann, nullptr);
  EXPECT_EQ(ann->name, "Ann");
  EXPECT_EQ(ann->status, "busy");
  EXPECT_EQ(ann->richstatus, "<a>rich</a>");
  EXPECT_EQ(ann->photo, "http://pic/2001.png");
  EXPECT_EQ(ann->vip, 3);
  // The version survives because rich status and vip level are both filled in; without either of
  // them it would come back as 0, as the next test shows.
  EXPECT_EQ(ann->version, 1'700'000'000);
  EXPECT_TRUE(manager.FindGroup("Work")->HasBuddy(ann));
  EXPECT_TRUE(manager.FindGroup("Home")->HasBuddy(ann));
  ASSERT_NE(manager.FindGroup("Empty"), nullptr);
  EXPECT_TRUE(manager.FindGroup("Empty")->members.empty());
  EXPECT_EQ(manager.FindGroup("陌生人"), nullptr);
  // 2002 was moved to the unnamed group before the flush, and being there still makes it a
  // stranger.
  EXPECT_TRUE(manager.IsStranger(manager.GetBuddy(Jid("2002"))));

  ASSERT_NE(manager.GetSelf(), nullptr);
  EXPECT_EQ(manager.GetSelf()->name, "Me");  // read from buddy: it is in no group
  EXPECT_TRUE(manager.GetGroupsOfBuddy(manager.GetSelf()).empty());

  ASSERT_EQ(manager.GetMucRecords().size(), 1u);  // the listed room is not stored
  const MucRecord* room = manager.FindMucRecord("room1@muc.chat.zarn.im");
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(room->GetJidList(), Jid("2001") + ",");
  EXPECT_EQ(room->title, "多人聊天");  // written as its title
  EXPECT_FALSE(room->listed);
}

TEST_F(DataManagerDbTest, ProfilesWithoutVipOrRichStatusAreFetchedAgainAndTheTenLatestAreRecent) {
  OpenAccountDbs("1001", AccountDbPath(kJid), FeedDbPath(kJid));
  {
    // The block closes the statements and the connection before the manager opens the file.
    SQLite::Database db = OpenAccount();
    SQLite::Statement buddy(db,
                            "INSERT INTO buddy(jid, name, richstatus, vip, version, active_time) "
                            "VALUES (?, ?, ?, ?, 1700000000, ?)");
    SQLite::Statement member(db, "INSERT INTO [group](jid, name) VALUES (?, 'Work')");
    // Row 1 has an empty rich status and row 2 the smallest 32-bit number as its vip level; the
    // others are complete. Every row is inserted with the same nonzero version, so a 0 found later
    // was set by the load. The active time rises with i, from 1700000001 to 1700000012.
    for (int i = 1; i <= 12; ++i) {
      const std::string jid = Jid(std::to_string(2000 + i));
      buddy.bind(1, jid);
      buddy.bind(2, "B" + std::to_string(i));
      buddy.bind(3, i == 1 ? "" : "<a>x</a>");
      if (i == 2) {
        buddy.bind(4, INT32_MIN);
      } else {
        buddy.bind(4, 1);
      }
      buddy.bind(5, int64_t{1'700'000'000} + i);
      buddy.exec();
      // A statement that has run must be reset before it takes new values. Its old bindings stay,
      // which does no harm here as each round binds every parameter again.
      buddy.reset();
      member.bind(1, jid);
      member.exec();
      member.reset();
    }
  }
  DataManager manager(kJid);
  manager.Load();
  EXPECT_EQ(manager.GetBuddy(Jid("2001"))->version, 0);  // empty rich status
  EXPECT_EQ(manager.GetBuddy(Jid("2002"))->version, 0);  // no vip level
  EXPECT_EQ(manager.GetBuddy(Jid("2003"))->version, 1'700'000'000);
  const Group* recent = manager.FindGroup("最近联系人");
  ASSERT_NE(recent, nullptr);
  // Twelve contacts compete for ten places. 2001 and 2002 have the oldest active times and drop
  // out, while 2012 is the newest.
  EXPECT_EQ(recent->members.size(), 10u);
  EXPECT_FALSE(recent->HasBuddy(manager.GetBuddy(Jid("2001"))));
  EXPECT_FALSE(recent->HasBuddy(manager.GetBuddy(Jid("2002"))));
  EXPECT_TRUE(recent->HasBuddy(manager.GetBuddy(Jid("2012"))));
}

TEST_F(DataManagerDbTest, OpeningAFileUnderAnotherKeyMovesItAsideAndAnswersANewOne) {
  const std::string feed = FeedDbPath(kJid);
  {
    // The block closes this connection first, so the manager meets a finished file that its own
    // key cannot read.
    SQLite::Database foreign = db::OpenDatabase(feed, "another key");
    foreign.exec("CREATE TABLE feed(id INTEGER)");
  }
  DataManager manager(kJid);
  // The key is checked where the file is opened: the file is moved aside, not deleted.
  auto db = manager.OpenDbFile(feed);
  ASSERT_NE(db, nullptr);
  // SQLite writes nothing to a new file until there is content, so this table gives the key check
  // below something to read.
  db->exec("CREATE TABLE t(x)");
  EXPECT_TRUE(std::filesystem::exists(feed + ".unreadable"));
  EXPECT_TRUE(db::IsDatabaseUnderKey(feed, AccountDbKey("1001")));
  // Moving the file aside and opening the new one both belong to the first try, so the line for
  // try 0 appears once.
  EXPECT_EQ(CountLogLines("db filename:" + feed + "[0]"), 1);
}

// A file that cannot be opened now (here: its folder is missing) is tried three times with a
// pause between the tries, as another client may hold it for a moment, and is left alone.
TEST_F(DataManagerDbTest, AFileThatCannotBeOpenedIsTriedThreeTimesWithPausesBetween) {
  const std::string path = Path("missing-folder/1001.feed.db");
  DataManager manager(kJid);
  // A steady clock does not jump when the system time is set, so the measured span is the real
  // one.
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(manager.OpenDbFile(path), nullptr);
  const auto took = std::chrono::steady_clock::now() - started;
  for (const char* attempt : {"[0]", "[1]", "[2]", "[final]"}) {
    EXPECT_EQ(CountLogLines("db filename:" + path + attempt), 1) << attempt;
  }
  // Three tries have two pauses between them. This is only a lower bound, as the tries themselves
  // take time too.
  EXPECT_GE(took, 2 * kDbRetryPause);
  // Opening must not create the folder on the way, or a later try would succeed with an empty
  // database.
  EXPECT_FALSE(std::filesystem::exists(Path("missing-folder")));
}

}  // namespace
}  // namespace jwtalk
