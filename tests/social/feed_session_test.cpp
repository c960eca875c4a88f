// The feed session: opening items, the batch slots on fake time, the focus list, the blocked
// buddies and the list queries.
#include "feed_session_env.h"
#include "net/logging.h"
#include "social/feed_list_conditions.h"
#include "talk/talk_message_id.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace feed_test {
namespace {

using jwtalk::Feed;
using Lines = std::vector<std::string>;
using namespace std::chrono_literals;

// ShowFeed answers true because the story behind the notice is stored. The read mark goes out
// without any movement of the clock, while the signals and the window wait for it.
TEST_F(FeedSessionTest, ANoticeOfAStoredStoryIsMarkedReadThenItsStoryOpensAddressedToTheActor) {
  StoreRow(Story(1, "s1"));
  const Feed notice = Notice(-4, "n4", "s1", "http://www.social.example/s1");
  StoreRow(notice);
  auto session = NewSession();
  SignalLog log(*session);
  // The window's opening is written into the same log as the signals, so one comparison checks its
  // place among them.
  windows->on_open = [&](const std::string& biz) { log.lines.push_back("open " + biz); };

  EXPECT_TRUE(session->ShowFeed(notice));
  EXPECT_EQ(TakePosted(1), (std::vector<Posted>{{jwtalk::MSG_RESOURCE_READ, "n4"}}));
  EXPECT_TRUE(log.lines.empty()) << "the steps run later";
  // Time is in milliseconds. The log is taken after both steps, 100 ms in all, so the test fixes
  // the order of the three entries but not which step brings which.
  clock->Advance(1);
  clock->Advance(99);
  EXPECT_EQ(log.Take(), (Lines{"story-notices http://www.social.example/s1 s1", "unread-notices",
                               "open s1"}));
  // The window is found under the story's biz, s1, not under the notice's own n4. What comes from
  // the notice is the actor it is addressed to.
  EXPECT_EQ(windows->open.at("s1")->addressed, (Lines{"9:Ann"}));

  // A notice of a story that is not stored: the read mark and the message, but no window.
  const Feed orphan = Notice(-5, "n5", "s2", "http://www.social.example/s2");
  EXPECT_FALSE(session->ShowFeed(orphan));
  EXPECT_EQ(TakePosted(1), (std::vector<Posted>{{jwtalk::MSG_RESOURCE_READ, "n5"}}));
  // Twice the 100 ms that sufficed above, so an opening that is absent here is not merely late.
  // The orphan notice has no row of its own either, and no unread-notices line follows.
  clock->Advance(200);
  EXPECT_EQ(log.Take(), (Lines{"story-notices http://www.social.example/s2 s2"}));
}

// The scheme decides in these cases, whatever its letter case. An address without a scheme is
// refused too, although it names the same host as the opened ones.
TEST_F(FeedSessionTest, OnlyWebAddressesOfTheWebAreOpened) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"http://www.social.example/x", true},  {"https://www.social.example/x", true},
      {"HTTPS://www.social.example/x", true}, {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},          {"jw://replytofeed/1", false},
      {"www.social.example/x", false},
  };
  auto session = NewSession();
  for (const auto& [link, opened] : cases) {
    // The page list belongs to the fixture and would otherwise carry the pages of the previous
    // case into this one.
    web_pages.clear();
    Feed unknown;  // nothing to show: the link is opened instead
    unknown.link = link;
    // The result stays false even when the link is opened: it tells whether an item was shown, not
    // whether a page was.
    EXPECT_FALSE(session->OpenFocusFeed(unknown));
    session->OpenNotification("object", link);
    // An opened link must appear exactly twice, once from each of the two calls above. A refused
    // one must appear from neither.
    EXPECT_EQ(web_pages, (opened ? Lines{link, link} : Lines{})) << link;
  }
}

TEST_F(FeedSessionTest, ANewsBatchIsStoredOnAWorkerAndAnnouncedOneItemASecond) {
  auto session = NewSession();
  SignalLog log(*session);
  std::vector<Feed> batch = {Story(1, "a"), Story(2, "b"), Story(3, "c")};
  session->OnRefreshBatch(batch);
  // All three timers exist before the clock moves, so the spacing lies in their delays: a fires at
  // 1000 ms, b at 2000 and c at 3000.
  ASSERT_TRUE(WaitFor([&] { return clock->TimerCount() == 3; }));
  EXPECT_EQ(QueryInt("SELECT count(*) FROM feed"), 3);
  for (const char* biz : {"a", "b", "c"}) {
    EXPECT_TRUE(log.lines.empty());
    // Stopping one millisecond short and then taking the last one pins each delay to the full
    // second.
    clock->Advance(999);
    EXPECT_TRUE(log.lines.empty());
    clock->Advance(1);
    EXPECT_EQ(log.Take(), (Lines{std::string("added ") + biz}));
  }

  // The same batch again holds nothing new.
  session->OnRefreshBatch(batch);
  (void)PostedWithinAWhile();
  // The three earlier timers have fired by now, and the wait above gave the worker time to finish.
  // A count of zero therefore means that the repeated batch scheduled nothing.
  EXPECT_EQ(clock->TimerCount(), 0u);
}

// A slot is busy from the start of its run, and a batch that arrives meanwhile is lost, not
// queued. The second half covers the moment when the run has ended but the event loop has not yet
// delivered its result.
TEST_F(FeedSessionTest, ABatchForABusySlotIsDroppedAndOneRightAfterAFinishedRunIsAnnouncedToo) {
  auto gate = std::make_shared<Gate>();
  // The local variable hides the fixture's hook of the same name, hence the explicit this. The
  // lambda holds its own share of the gate, which keeps it alive for a worker still waiting on it.
  this->gate = [gate] { gate->Wait(); };
  auto session = NewSession();
  SignalLog log(*session);
  std::vector<Feed> first = {Story(1, "a")};
  std::vector<Feed> dropped = {Story(2, "b")};
  session->OnNewsBatch(first);
  // Without this wait the second batch could arrive before the first run has reached the gate, and
  // the test would not be sure to meet a busy slot.
  ASSERT_TRUE(WaitFor([&] { return gate->Waiting(); }));
  session->OnNewsBatch(dropped);
  gate->Open();
  // Without running the event loop: the first run ends and its result waits for delivery.
  for (int i = 0; i < 200 && QueryInt("SELECT count(*) FROM feed") == 0; ++i) {
    // At most 200 rounds of 10 ms, about two seconds, so a row that does not appear cannot hang
    // the test.
    std::this_thread::sleep_for(10ms);
  }
  // The row becomes visible before the run is wholly over. The extra pause lets it end; otherwise
  // batch c could still find the slot busy and be dropped like b.
  std::this_thread::sleep_for(200ms);
  std::vector<Feed> next = {Story(3, "c")};
  session->OnNewsBatch(next);
  // One timer for a and one for c. Had the later run replaced the undelivered result of the first,
  // a would be missing here.
  ASSERT_TRUE(WaitFor([&] { return clock->TimerCount() == 2; }));
  EXPECT_EQ(QueryInt("SELECT count(*) FROM feed WHERE biz = 'b'"), 0);
  // A single second announces both items, since each is the first of its own run and the delays do
  // not add up across runs. The log expects news-loaded once for the two runs.
  clock->Advance(1000);
  EXPECT_EQ(log.Take(), (Lines{"news-loaded", "replies a=0", "likes a=0", "liked a 0",
                               "replies c=0", "likes c=0", "liked c 0", "added a", "added c"}));
}

TEST_F(FeedSessionTest, DeletingTheSessionWithAnnouncementsOrARunPendingFiresNothing) {
  auto gate = std::make_shared<Gate>();
  {
    auto session = NewSession();
    std::vector<Feed> batch = {Story(1, "a"), Story(2, "b")};
    session->OnRefreshBatch(batch);
    // The block ends with both announcements still scheduled, so the session is destroyed while
    // its timers are pending.
    ASSERT_TRUE(WaitFor([&] { return clock->TimerCount() == 2; }));
  }
  // The gate is set only now, so that the run in the first block could pass without being held.
  this->gate = [gate] { gate->Wait(); };
  {
    auto session = NewSession();
    std::vector<Feed> batch = {Story(3, "c")};
    session->OnRefreshBatch(batch);
    // The worker is known to be inside its run when the session goes out of scope on the next
    // line.
    ASSERT_TRUE(WaitFor([&] { return gate->Waiting(); }));
  }
  gate->Open();
  // The row is written after the session is gone: a run that has started finishes its storing
  // without it.
  ASSERT_TRUE(WaitFor([&] { return QueryInt("SELECT count(*) FROM feed WHERE biz = 'c'") == 1; }));
  (void)PostedWithinAWhile();  // a delivery into the gone session would show under ASan
}

// The limit is fifty followed items, kept alike in memory and in the focus table, and both are
// checked after the eviction.
TEST_F(FeedSessionTest, AFiftyFirstItemEvictsTheOldestAndNewItemsStartUnhandled) {
  auto session = NewSession();
  for (int i = 0; i < 50; ++i) {
    session->SetFocus("b" + std::to_string(100 + i), true);
    // One second between the items gives each a time of its own, which makes b100 the oldest
    // beyond doubt.
    clock->Advance(1000);
  }
  // Connected after the fifty items were added, so the log starts with the changes under test.
  SignalLog log(*session);
  session->SetFocus("b120", true);  // already followed
  EXPECT_TRUE(log.lines.empty());
  session->SetFocus("new", true);
  // The eviction is signalled before the new item, and the list signal comes between the new
  // item's unhandled flag and its focus signal.
  EXPECT_EQ(log.Take(), (Lines{"focus b100 0", "unhandled new 1", "focus-list", "focus new 1"}));
  EXPECT_FALSE(session->IsFocused("b100"));
  EXPECT_TRUE(session->IsFocusUnhandled("new"));
  EXPECT_EQ(QueryInt("SELECT count(*) FROM focus"), 50);
  EXPECT_EQ(QueryInt("SELECT count(*) FROM focus WHERE biz = 'b100'"), 0);
  EXPECT_EQ(QueryInt("SELECT unhandled FROM focus WHERE biz = 'new'"), 1);
  EXPECT_EQ(session->QueryFeedsByBizList(100).size(), 0u) << "no stories stored";

  session->ClearFocus();
  // Fifty lines for fifty items. Clearing again below finds an empty list and stays silent.
  EXPECT_EQ(log.Take().size(), 50u);
  EXPECT_EQ(QueryInt("SELECT count(*) FROM focus"), 0);
  session->ClearFocus();
  EXPECT_TRUE(log.lines.empty());
  EXPECT_EQ(session->GetFocusTime("new"), 0);
}

TEST_F(FeedSessionTest, AfterARestartTheFocusTimeCountsFromTheStoredMoment) {
  // A separate scheduler is asked for its starting second. The expected 600 relies on the
  // session's clock starting at that same second.
  const int64_t now = FakeScheduler().NowSeconds();
  Exec("INSERT INTO focus VALUES('past', " + std::to_string(now - 600) + ", 1)");
  Exec("INSERT INTO focus VALUES('future', " + std::to_string(now + 600) + ", 0)");
  auto session = NewSession();
  session->LoadFocusList();
  EXPECT_EQ(session->GetFocusTime("past"), 600);
  // A stored moment that lies ahead of the clock gives 0, not -600.
  EXPECT_EQ(session->GetFocusTime("future"), 0);
  EXPECT_TRUE(session->IsFocusUnhandled("past"));
  EXPECT_FALSE(session->IsFocusUnhandled("future"));
}

TEST_F(FeedSessionTest, LoadingSixtyFollowedRowsKeepsTheFiftyNewest) {
  for (int i = 1; i <= 60; ++i) {
    // The number doubles as the time, so b60 is the newest and the fifty newest are b11 to b60.
    Exec("INSERT INTO focus VALUES('b" + std::to_string(i) + "', " + std::to_string(i) + ", 0)");
  }
  // This row ties with b11 at time 11 and has no story, which is what makes the later counts
  // differ.
  Exec("INSERT INTO focus VALUES('same-as-fiftieth', 11, 0)");
  for (int i = 1; i <= 60; ++i) {
    StoreRow(Story(i, "b" + std::to_string(i)));
  }
  auto session = NewSession();
  session->LoadFocusList();
  EXPECT_TRUE(session->IsFocused("b60"));
  EXPECT_FALSE(session->IsFocused("b10"));
  // The table is trimmed by time: rows older than 11 go, leaving b11 to b60 and the tied row, 51
  // in all.
  EXPECT_EQ(QueryInt("SELECT count(*) FROM focus"), 51) << "the row sharing the 50th time stays";
  // The list in memory takes one of the two tied rows. With b11 there are 50 stories; with the
  // other row there are 49, because it has none.
  EXPECT_EQ(session->QueryFeedsByBizList(100).size(), 49u + (session->IsFocused("b11") ? 1 : 0));
  EXPECT_EQ(session->QueryFeedsByBizList(3).size(), 3u);
  // A limit of -1 returns as much as a limit larger than the list.
  EXPECT_EQ(session->QueryFeedsByBizList(-1).size(), session->QueryFeedsByBizList(100).size());
}

TEST_F(FeedSessionTest, BlockingABuddyMarksItsItemsReadAndIsExact) {
  const std::string jid = "7@" + GetDataManager().GetSelf()->jid.domain();
  StoreRow(Story(1, "a", 7));
  StoreRow(Story(2, "b", 7));
  StoreRow(Story(3, "c", 8));
  auto session = NewSession();
  std::vector<std::vector<std::string>> changed;
  struct Listener : sigslot::has_slots<> {
    std::vector<std::vector<std::string>>* out;
    void On(const std::vector<std::string>& keys) { out->push_back(keys); }
  } listener;
  listener.out = &changed;
  session->SignalActorFeedsChanged.connect(&listener, &Listener::On);
  session->SetBuddyBlocked(jid, true);
  session->SetBuddyBlocked(jid, true);
  // Two calls but one signal: blocking a buddy who is already blocked changes nothing. The signal
  // carries the keys of that actor's items together.
  EXPECT_EQ(changed, (std::vector<Lines>{{"a", "b"}}));
  // The item still unread is c, which belongs to actor 8.
  EXPECT_EQ(QueryInt("SELECT count(*) FROM feed WHERE unread = 1"), 1);
  EXPECT_TRUE(session->IsBuddyBlocked(jid));
  // Neither the address with a resource added nor one with a longer domain counts as the blocked
  // one.
  EXPECT_FALSE(session->IsBuddyBlocked(jid + "/pc"));
  EXPECT_FALSE(session->IsBuddyBlocked("7@" + std::string("CHAT.") + jid.substr(jid.find('@') + 1)));

  // A second session reads the list from the store, which shows that the block outlives the object
  // that set it.
  auto next = NewSession();
  EXPECT_EQ(next->LoadBlockedBuddies(), Lines{jid});
  next->SetBuddyBlocked(jid, false);
  EXPECT_TRUE(next->LoadBlockedBuddies().empty());
}

TEST_F(FeedSessionTest, ForwardingToABuddyShowsTheMainWindowAndReachesItsNewPanelOnce) {
  struct Panel : sigslot::has_slots<> {
    std::vector<std::string> heard;
    void On(int64_t uid, const std::string& name) { heard.push_back(std::to_string(uid) + name); }
  };
  for (const bool shows : {true, false}) {
    SCOPED_TRACE(shows ? "the window shows" : "the window stays hidden");
    // Fixture state survives from one round to the next, so each round starts again without a main
    // window.
    main_window_shows = shows;
    has_main = false;
    main_shown = false;
    main_pages.clear();
    auto session = NewSession();
    Panel panel;
    session->SignalForwardToBuddy.connect(&panel, &Panel::On);
    // The signal is emitted directly. The panel hears this emission and then one repeat meant for
    // a panel created with the window; the repeat must not set off another.
    session->SignalForwardToBuddy(7, "Ann");
    EXPECT_EQ(main_pages, std::vector<int>{5});
    EXPECT_EQ(panel.heard, (Lines{"7Ann", "7Ann"})) << "once more for the new panel, no more";
  }
}

TEST_F(FeedSessionTest, TheNewNoticeCountIsClearedWithOneSignal) {
  auto session = NewSession();
  int cleared = 0;
  struct Listener : sigslot::has_slots<> {
    int* count;
    void On() { ++*count; }
  } listener;
  listener.count = &cleared;
  session->SignalNewFeedCountCleared.connect(&listener, &Listener::On);
  // With nothing to clear there is no signal, which the zero below confirms.
  session->ClearNewFeedCount();
  EXPECT_EQ(cleared, 0);
  // Notices have negative ids, so the loop counts down and builds the biz values n1 to n4 from the
  // negated id.
  for (int64_t id = -1; id >= -4; --id) {
    Feed notice = Notice(id, "n" + std::to_string(-id), "s1");
    EXPECT_TRUE(session->AddFeed(notice));
  }
  EXPECT_EQ(session->GetNewNoticeCount(), 4);
  session->ClearNewFeedCount();
  session->ClearNewFeedCount();
  EXPECT_EQ(cleared, 1);
  EXPECT_EQ(session->GetNewNoticeCount(), 0);
}

TEST(FeedListConditions, TheStatementTextsOfTheLists) {
  const std::string extra = "unread = 1";
  // Texts are compared to the last space. A limit of -1 usually drops the LIMIT clause, but the
  // actor list by time writes it out, which SQLite reads as no limit. A zero id bound drops its
  // clause. Types come out sorted, so 103 and 101 become 101,103; those two are matched against
  // stype and 7 and 1 against type, while an empty set gives no IN clause.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {jwtalk::UnreadFeedsCondition(500, -1),
       "WHERE unread = 1  AND [time] < 500 AND biz != '' ORDER BY [time] ASC "},
      {jwtalk::UnreadRelationFeedsCondition(500, 20),
       "WHERE relation != 0 AND unread = 1  AND [time] < 500 AND biz != '' ORDER BY [time] ASC  "
       "LIMIT 20"},
      {jwtalk::StarredFeedsCondition(), " WHERE starred = 1 AND biz != '' ORDER BY [time] DESC "},
      {jwtalk::FeedsOfActorCondition(7, 500, -1),
       " WHERE actor = 7 AND [time] < 500 AND biz != '' ORDER BY [time] DESC  LIMIT -1"},
      {jwtalk::FeedsOfActorByIdCondition(7, 0, -1), " WHERE actor = 7 AND  id > 0  ORDER BY id DESC "},
      {jwtalk::FeedsOfActorByIdCondition(-7, 90, 5),
       " WHERE actor = -7 AND  id > 0  AND id < 90 ORDER BY id DESC  LIMIT 5"},
      {jwtalk::FeedsByTypeCondition({103, 101}, 500, 10, nullptr),
       " WHERE [time] < 500 AND stype IN (101,103)  AND biz != '' ORDER BY [time] DESC  LIMIT 10"},
      {jwtalk::FeedsByTypeCondition({7, 1}, 500, -1, &extra),
       " WHERE [time] < 500 AND unread = 1 AND type IN (1,7)  AND biz != '' ORDER BY [time] DESC "},
      {jwtalk::FeedsByTypeCondition({}, 500, -1, nullptr),
       " WHERE [time] < 500 AND biz != '' ORDER BY [time] DESC "},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(text, expected);
  }
}

TEST_F(FeedSessionTest, AListQueryRunsItsStatementAndADatabaseErrorIsLoggedWithThePath) {
  StoreRow(Story(1, "a"));
  StoreRow(Story(2, "b"), /*unread=*/false);
  auto session = NewSession();
  const auto unread = session->QueryUnreadFeeds(5000, -1);
  ASSERT_EQ(unread.size(), 1u);
  EXPECT_EQ(unread[0].biz, "a");
  // Two stories are stored and the last argument caps the result at one.
  EXPECT_EQ(session->QueryFeedsOfActorById(7, 0, 1).size(), 1u);

  const auto log_path = home / "feed.log";
  ASSERT_TRUE(net::Log::OpenFile(log_path));
  (void)session->QueryFeeds("WHERE no_such_column = 1");
  // Closing the log before reading it makes sure that the message has reached the file.
  net::Log::CloseFile();
  std::ifstream in(log_path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("no such column: no_such_column filename:" +
                            GetDataManager().GetFeedDbPath()),
            std::string::npos)
      << text.str();
}

}  // namespace
}  // namespace feed_test
