/*
 * These tests drive DataManager against a real account database in a temporary folder. They page,
 * count and remove messages, and record mentions of contacts. Results are checked through the
 * manager's own reads, and through a second connection to the same file where it matters what was
 * really written. Time comes from a clock the tests move by hand. The last two tests fork a child
 * that works on the same file, one to be killed while writing and one to hold a lock.
 */
#include "db/database.h"
#include "storage/account_db.h"
#include "storage/data_manager.h"
#include "storage/database_keys.h"
#include "storage_test_env.h"

#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace jwtalk {
namespace {

constexpr char kJid[] = "1001@chat.zarn.im";
constexpr char kAnn[] = "2001@chat.zarn.im";
constexpr char kBob[] = "2002@chat.zarn.im";

// The body doubles as the message's identity: Chat(kAnn, kJid, "25", 1025) also gets the param
// "p25", so a mixed-up column or row shows in the comparison.
Message Chat(const std::string& from, const std::string& to, const std::string& body, int64_t time,
             int type = Message::kChat) {
  Message message(type);
  // The sender carries a resource so that a test can see it dropped from what is stored.
  message.from = net::Jid(from + "/pc");
  message.to = net::Jid(to);
  message.body = body;
  message.time = time;
  message.param = "p" + body;
  return message;
}

std::vector<std::string> Bodies(const std::vector<Message>& messages) {
  std::vector<std::string> bodies;
  for (const Message& message : messages) {
    bodies.push_back(message.body);
  }
  return bodies;
}

// Builds expected pages newest first, as LoadHistory returns them: Range(5, 1) gives "5", "4",
// "3", "2", "1". The result is empty when from is below down_to.
std::vector<std::string> Range(int from, int down_to) {
  std::vector<std::string> out;
  for (int i = from; i >= down_to; --i) {
    out.push_back(std::to_string(i));
  }
  return out;
}

class HistoryTest : public StorageTest {
 protected:
  HistoryTest() {
    // The lambda reads the member at each call, so adding to clock_ moves the manager's time
    // without setting the clock again.
    manager_.SetClockForTesting([this] { return clock_; });
    manager_.Load();
  }

  // Reads through its own connection, so it sees only what has reached the file and not what the
  // manager still holds in memory. The oldest mention comes first.
  std::vector<std::pair<std::string, int64_t>> StoredMentions() {
    SQLite::Database db = db::OpenDatabase(AccountDbPath(kJid), AccountDbKey("1001"));
    SQLite::Statement rows(db, "select jid, time from rect_at_buddy order by time");
    std::vector<std::pair<std::string, int64_t>> out;
    while (rows.executeStep()) {
      out.emplace_back(rows.getColumn(0).getString(), rows.getColumn(1).getInt64());
    }
    return out;
  }

  // Declared before manager_ and so destroyed after it: a manager that asks for the time while it
  // closes still finds a live value.
  int64_t clock_ = 1'700'000'000;
  DataManager manager_{kJid};
};

TEST_F(HistoryTest, PagesBackwardsThroughOneContactsMessagesOfOneType) {
  for (int i = 1; i <= 25; ++i) {
    // Odd numbers come from Ann and even ones go to her, so the count of 25 holds only if both
    // directions belong to the same contact's history.
    manager_.AddHistory(i % 2 ? Chat(kAnn, kJid, std::to_string(i), 1000 + i)
                              : Chat(kJid, kAnn, std::to_string(i), 1000 + i));
  }
  // This message and Bob's are newer than the other 25, so they would lead the first page if the
  // type or the contact were ignored.
  manager_.AddHistory(Chat(kAnn, kJid, "group", 2000, Message::kGroupChat));
  manager_.AddHistory(Chat(kBob, kJid, "bob", 2001));

  EXPECT_EQ(manager_.GetHistroyCount(kAnn, Message::kChat), 25);
  EXPECT_EQ(manager_.GetHistroyCount(kAnn, Message::kGroupChat), 1);
  struct Page {
    int offset;
    int count;
    std::vector<std::string> bodies;
  };
  // The offset counts from the newest message. Skipping 20 of 25 leaves five, so that page is
  // shorter than the ten asked for; a count of 0 means no limit.
  const Page pages[] = {{0, 10, Range(25, 16)}, {20, 10, Range(5, 1)}, {0, 0, Range(25, 1)}};
  for (const Page& page : pages) {
    SCOPED_TRACE(std::to_string(page.offset) + "," + std::to_string(page.count));
    std::vector<Message> loaded;
    ASSERT_TRUE(manager_.LoadHistory(kAnn, loaded, Message::kChat, page.offset, page.count));
    EXPECT_EQ(Bodies(loaded), page.bodies);
  }

  std::vector<Message> newest;
  ASSERT_TRUE(manager_.LoadHistory(kAnn, newest, Message::kChat, 0, 1));
  ASSERT_EQ(newest.size(), 1u);
  EXPECT_EQ(newest[0].from.Str(), kAnn);  // stored bare
  EXPECT_EQ(newest[0].to.Str(), kJid);
  EXPECT_EQ(newest[0].time, 1025);
  EXPECT_EQ(newest[0].param, "p25");

  EXPECT_TRUE(manager_.RemoveHistory(kAnn));
  EXPECT_FALSE(manager_.HasHistory(kAnn, Message::kChat));
  EXPECT_FALSE(manager_.HasHistory(kAnn, Message::kGroupChat));  // every type goes
  EXPECT_TRUE(manager_.HasHistory(kBob, Message::kChat));
}

TEST_F(HistoryTest, TimesBeyond32BitsComeBackUnchanged) {
  // 2^31 is the first value a signed 32-bit integer cannot hold, and the low 32 bits of 2^40 are
  // all zero, so a narrowed time would change both the value and the order.
  manager_.AddHistory(Chat(kAnn, kJid, "late", int64_t{1} << 31));
  manager_.AddHistory(Chat(kAnn, kJid, "later", int64_t{1} << 40));
  std::vector<Message> loaded;
  ASSERT_TRUE(manager_.LoadHistory(kAnn, loaded, Message::kChat, 0, 0));
  ASSERT_EQ(loaded.size(), 2u);
  EXPECT_EQ(loaded[0].time, int64_t{1} << 40);
  EXPECT_EQ(loaded[1].time, int64_t{1} << 31);
}

TEST_F(HistoryTest, MentionsKeepTenContactsAndAreWrittenAfterFiveMinutesOrAtTheEnd) {
  // Eleven contacts, one more than the list keeps: 3001 falls out when 3011 arrives.
  for (int i = 1; i <= 11; ++i) {
    clock_ += 1;
    manager_.AddRecentAtBuddy(std::to_string(3000 + i));
  }
  clock_ += 1;
  manager_.AddRecentAtBuddy("3005");  // again: one entry, the later time
  EXPECT_TRUE(StoredMentions().empty()) << "mentions of the first five minutes wait";

  // This passes the five minutes, and the next mention sets off the write. Adding 3012 also pushes
  // out 3002, now the oldest, and the stored list already includes 3012.
  clock_ += 301;
  manager_.AddRecentAtBuddy("3012");
  const auto stored = StoredMentions();
  ASSERT_EQ(stored.size(), 10u);
  EXPECT_EQ(stored.front().first, "3003@chat.zarn.im");  // 3001 and 3002 were dropped
  // 3005 was first mentioned at second 5 and again at second 12. It sits next to last, so the
  // later mention moved it.
  EXPECT_EQ(stored[stored.size() - 2],
            std::make_pair(std::string("3005@chat.zarn.im"), int64_t{1'700'000'012}));
  EXPECT_EQ(stored.back().first, "3012@chat.zarn.im");
}

TEST_F(HistoryTest, ClosingTheManagerWritesExactlyTheListAndThePopupSkipsStrangers) {
  {
    SQLite::Database db = db::OpenDatabase(AccountDbPath(kJid), AccountDbKey("1001"));
    db.exec("INSERT INTO rect_at_buddy VALUES ('9999@chat.zarn.im', 5)");
  }
  {
    // The inner block ends this manager's life before the table is read, because closing it is
    // what writes the mention.
    DataManager manager(kJid);
    manager.SetClockForTesting([] { return 1'700'000'000; });
    manager.Load();
    manager.AddRecentAtBuddy("2001");
  }
  // The row for 9999 put in beforehand is gone: the write replaces the table's content with the
  // list instead of adding to it.
  EXPECT_EQ(StoredMentions(),
            (std::vector<std::pair<std::string, int64_t>>{{"2001@chat.zarn.im", 1'700'000'000}}));

  {
    SQLite::Database db = db::OpenDatabase(AccountDbPath(kJid), AccountDbKey("1001"));
    // The table now holds 2001 and 9999, of which only 2001 becomes a contact below.
    db.exec("INSERT INTO rect_at_buddy VALUES ('9999@chat.zarn.im', 5)");
  }
  DataManager manager(kJid);
  manager.Load();
  manager.AddBuddyWithGroup(Buddy(net::Jid(kAnn)), "Work");
  const std::vector<Buddy*> popup = manager.GetRecentAtBuddyList();
  ASSERT_EQ(popup.size(), 1u);  // 9999 is no contact
  EXPECT_EQ(popup[0]->jid.Str(), kAnn);
  // The vectors hold pointers, so this compares the identity of the Buddy objects and not just
  // their jids.
  EXPECT_EQ(manager.GetRecentAtBuddyList(), popup);  // a second call answers the same
}

TEST_F(HistoryTest, ReadingStoredMentionsBesideThisSessionsKeepsTheLatestTenOnce) {
  {
    SQLite::Database db = db::OpenDatabase(AccountDbPath(kJid), AccountDbKey("1001"));
    for (int i = 1; i <= 10; ++i) {  // ten stored mentions, times 1 to 10
      db.exec("INSERT INTO rect_at_buddy VALUES ('" + std::to_string(4000 + i) +
              "@chat.zarn.im', " + std::to_string(i) + ")");
    }
  }
  // All ten are made contacts, so that a missing entry can only come from the limit of ten and not
  // from the skipping of strangers.
  for (int i = 1; i <= 10; ++i) {
    manager_.AddBuddyWithGroup(Buddy(net::Jid(std::to_string(4000 + i) + "@chat.zarn.im")), "Work");
  }
  // This session mentions 4010 again and two more contacts before the popup first opens.
  for (const char* uid : {"4010", "4011", "4012"}) {
    clock_ += 1;
    manager_.AddBuddyWithGroup(Buddy(net::Jid(std::string(uid) + "@chat.zarn.im")), "Work");
    manager_.AddRecentAtBuddy(uid);
  }
  // Ten stored mentions and three new ones share 4010, which makes twelve contacts. The two
  // oldest, 4001 and 4002, drop out, and the rest are shown oldest first.
  std::vector<std::string> shown;
  for (const Buddy* buddy : manager_.GetRecentAtBuddyList()) {
    shown.push_back(buddy->jid.node());
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"4003", "4004", "4005", "4006", "4007", "4008", "4009",
                                             "4010", "4011", "4012"}));
}

TEST_F(HistoryTest, AKilledWriterLeavesAConsistentFileWithEveryCommittedMessage) {
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipe_fds[0]);
    // The child opens its own manager after the fork, since an SQLite connection must not be
    // carried over into a child process.
    DataManager writer(kJid);
    for (int i = 0; i < 10000; ++i) {
      writer.AddHistory(Chat(kAnn, kJid, std::to_string(i), i));
      // Reported only once AddHistory returned: the row is committed.
      if (::write(pipe_fds[1], &i, sizeof i) != sizeof i) {
        ::_exit(2);
      }
    }
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  int last = -1;
  int reported = 0;
  // Waiting for number 300 makes the kill land in the middle of the run. The loop also ends if the
  // child closes its end early, which the checks on last then catch.
  while (last < 300 && ::read(pipe_fds[0], &reported, sizeof reported) == sizeof reported) {
    last = reported;
  }
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  // Reports may still sit in the pipe when the child dies. Reading on until the end is reached
  // finds the last number reported; it ends because the parent has closed its own write end.
  while (::read(pipe_fds[0], &reported, sizeof reported) == sizeof reported) {
    last = reported;
  }
  ::close(pipe_fds[0]);
  ASSERT_GE(last, 300);
  ASSERT_LT(last, 9999) << "the writer finished before it was killed";

  SQLite::Database db = db::OpenDatabase(AccountDbPath(kJid), AccountDbKey("1001"));
  EXPECT_EQ(db.execAndGet("PRAGMA integrity_check").getString(), "ok");
  // Numbers start at 0, so a last report of 300 means 301 rows. The bound leaves out a row that
  // was committed but not yet reported when the kill came.
  SQLite::Statement committed(db, "select count(*) from message where CAST(body AS INTEGER) <= ?");
  committed.bind(1, last);
  ASSERT_TRUE(committed.executeStep());
  EXPECT_EQ(committed.getColumn(0).getInt(), last + 1);
  EXPECT_EQ(manager_.GetHistroyCount(kAnn, Message::kChat),
            db.execAndGet("select count(*) from message").getInt());
}

TEST_F(HistoryTest, AnotherProcessHoldingTheWriteLockMakesOperationsFailWithoutDeletingFiles) {
  manager_.AddHistory(Chat(kAnn, kJid, "before", 1));
  const std::string path = AccountDbPath(kJid);
  // One pipe tells the parent that the lock is held, the other tells the child to let go, so the
  // order does not depend on timing.
  int locked[2];
  int release[2];
  ASSERT_EQ(::pipe(locked), 0);
  ASSERT_EQ(::pipe(release), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    SQLite::Database db = db::OpenDatabase(path, AccountDbKey("1001"));
    db.exec("BEGIN EXCLUSIVE");
    // Never committed: the rollback must keep this row out of the history read at the end.
    db.exec("INSERT INTO message([from], [type], body) VALUES ('2001@chat.zarn.im', 1, 'x')");
    char byte = 1;
    (void)!::write(locked[1], &byte, 1);
    (void)!::read(release[0], &byte, 1);
    db.exec("ROLLBACK");
    ::_exit(0);
  }
  char byte = 0;
  ASSERT_EQ(::read(locked[0], &byte, 1), 1);

  // Opened while the child holds the lock, so loading has to cope with the busy file too.
  DataManager second(kJid);
  second.Load();
  second.AddHistory(Chat(kAnn, kJid, "during", 2));
  EXPECT_EQ(second.GetHistroyCount(kAnn, Message::kChat), 0);  // busy: fails cleanly
  EXPECT_GT(CountLogLines("jwtalk::DataManager::AddHistory: "), 0);
  EXPECT_EQ(second.OpenFeedDb() != nullptr, true);

  (void)!::write(release[1], &byte, 1);
  // Waiting for the child's exit makes sure the lock is gone before the history is read again.
  int status = 0;
  ::waitpid(child, &status, 0);
  // A busy file must not be mistaken for a damaged one and set aside under another name.
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    EXPECT_EQ(entry.path().string().find(".unreadable"), std::string::npos) << entry.path();
  }
  std::vector<Message> loaded;
  ASSERT_TRUE(second.LoadHistory(kAnn, loaded, Message::kChat, 0, 0));
  // The same manager works again once the lock is released. The message added meanwhile was
  // dropped, not kept for later.
  EXPECT_EQ(Bodies(loaded), (std::vector<std::string>{"before"}));
}

}  // namespace
}  // namespace jwtalk
