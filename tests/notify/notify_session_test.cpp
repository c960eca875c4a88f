// The notification session: blocking, quiet mode, parking, the two queues and their hosts,
// feed items, the feed-control cache and the quiet-mode summary.

#include "notify/notify_session.h"

#include "config/config_impl.h"
#include "notify/buddy_records.h"
#include "notify/notify_feed_source.h"
#include "notify/notify_host.h"
#include "notify_test_env.h"
#include "ui/ui_clock.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace {

using jwtalk::NotifyData;
using notify_test::FakeNotifyClient;

// A record that reports its own deletion, and whether the client had forgotten it by then.
struct Probe {
  // Raised by the destructors of the test records. They write through a plain pointer, so a probe
  // has to outlive the records that were given it.
  int deleted = 0;
  // Stays at 0 as long as the client was told to forget a record before that record was destroyed.
  // Records made without a client are not counted here.
  int deleted_unforgotten = 0;
};

// The category and the ready state are set by the test, which is enough to steer a record through
// blocking, parking and queueing. It is deleted by the session, so a test must not touch the
// pointer after a call that may drop it.
struct TestRecord : NotifyData {
  TestRecord(Probe* probe, std::string category, FakeNotifyClient* client = nullptr)
      : probe(probe), category(std::move(category)), client(client) {}
  ~TestRecord() override {
    ++probe->deleted;
    // The client's list is searched by address, from within the destructor, so an entry added
    // after the deletion would come too late to count.
    if (client != nullptr && std::find(client->forgotten.begin(), client->forgotten.end(), this) ==
                                 client->forgotten.end()) {
      ++probe->deleted_unforgotten;
    }
  }
  QWidget* CreateCtrl() override { return nullptr; }
  std::string GetCategory() const override { return category; }
  bool IsReady() override { return ready; }
  void Prepare() override { ++prepared; }
  Probe* probe;
  std::string category;
  FakeNotifyClient* client;
  // Ready by default, so AddNotify goes straight to the queue. To have a record parked, a test
  // sets this to false before it adds the record.
  bool ready = true;
  int prepared = 0;
};

// Stands for the update notice, which the session treats apart from ordinary records: neither
// quiet mode nor a block on "others" holds it back.
struct TestUpdate : jwtalk::NotifyUpdate {
  explicit TestUpdate(Probe* probe) : probe(probe) {}
  ~TestUpdate() override { ++probe->deleted; }
  QWidget* CreateCtrl() override { return nullptr; }
  Probe* probe;
};

// Opens no window and just notes what the session asks of it. The record pointers it collects are
// not owned and may dangle once the session deletes the records.
struct FakeHost : jwtalk::NotifyHost {
  bool Open() override {
    open = true;
    ++opens;
    return true;
  }
  bool IsOpen() const override { return open; }
  // The flag is cleared before the callback, so the session's handler already finds the host
  // closed.
  void Close() override {
    open = false;
    closed();
  }
  void AddData(NotifyData* record) override { added.push_back(record); }
  // The session passes a position in its queue and not a pointer, so the tests can compare plain
  // numbers.
  void OnDataRemoved(int index) override { removed.push_back(index); }
  bool open = false;
  int opens = 0;
  std::function<void()> closed;
  std::vector<NotifyData*> added;
  std::vector<int> removed;
};

class FakeFeeds : public jwtalk::NotifyFeedSource {
 public:
  struct Ctrl : jwtalk::FeedToastCtrl {
    // The counter goes up here and down in the destructor, so live tells how many controls exist
    // now, while made tells how many were ever created.
    explicit Ctrl(int* live) : live(live) { ++*live; }
    ~Ctrl() override { --*live; }
    QWidget* widget() override { return &view; }
    void SetReplyCount(int count) override { replies = count; }
    void SetLikeCount(int count) override { likes = count; }
    void SetShareCount(int) override {}
    void SetStarred(bool) override {}
    void SetLiked(bool on) override { liked = on; }
    bool IsBusy() const override { return false; }
    QWidget view;
    int* live;
    int replies = 0, likes = 0;
    bool liked = false;
  };
  // One item at a time can count as visible in a feed window. A test sets shown to its biz, or to
  // an empty string for none.
  bool IsFeedShown(const std::string& biz) const override { return biz == shown; }
  int CountUnreadNotices() const override { return notices; }
  int ArrivedFeedCount() const override { return stories; }
  std::unique_ptr<jwtalk::FeedToastCtrl> CreateFeedToastCtrl(const jwtalk::Feed&) override {
    ++made;
    return std::make_unique<Ctrl>(&live);
  }
  std::string shown;
  int notices = 0, stories = 0, made = 0, live = 0;
};

// Deriving from has_slots lets the fixture receive the session's blocked signal and count it.
class Session : public testing::Test, public sigslot::has_slots<> {
 protected:
  Session()
      : session(&client, [this](jwtalk::NotifySession&, bool chat, std::function<void()> closed) {
          auto host = std::make_unique<FakeHost>();
          // The test keeps a plain pointer for inspection while ownership goes to the session, so
          // an entry is valid only as long as the session keeps that host.
          host->closed = std::move(closed);
          (chat ? chat_hosts : hosts).push_back(host.get());
          return host;
        }) {
    // The probe reads the member at the time of the call, so a test can switch the screen saver on
    // and off between two records.
    session.SetScreenSaverProbe([this] { return screen_saver; });
    session.SetSoundPlayer([this](const std::string& name) { sounds.push_back(name); });
    session.SetFeedSource(&feeds);
    session.SignalNotifyBlocked.connect(this, &Session::OnBlocked);
  }
  void OnBlocked() { ++blocked; }
  void SetUser(const std::string& key, bool on) {
    ASSERT_TRUE(client.config.SetUserValue(key, std::string(on ? "1" : "0")));
  }
  jwtalk::Feed FreshFeed(const std::string& biz, int32_t type, int64_t age_seconds) {
    jwtalk::Feed feed;
    feed.id = 5;
    feed.biz = biz;
    feed.type = type;
    feed.stype = type;
    // The time is counted back from the present clock: an age of 300 means five minutes ago, and
    // an age of -60 lies one minute in the future.
    feed.time = static_cast<int32_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                         std::chrono::system_clock::now().time_since_epoch())
                                         .count() -
                                     age_seconds);
    return feed;
  }

  FakeNotifyClient client;
  FakeFeeds feeds;
  std::vector<FakeHost*> hosts, chat_hosts;  // owned by the session
  bool screen_saver = false;
  std::vector<std::string> sounds;
  int blocked = 0;
  Probe probe;
  // Declared last so that it is destroyed first. Its destructor deletes the records still queued,
  // and these write to the probe and search the client's list, so both must still exist by then.
  jwtalk::NotifySession session;
};

TEST_F(Session, BlockingByCategoryAndQuietModeSparesUpdates) {
  struct Case {
    const char* block_key;  // set to 1, or null
    bool quiet;
    const char* category;
    bool update;
    bool shown;
  };
  const Case cases[] = {
      {nullptr, false, "im-friend-online", false, true},
      {"notify.block-im-friend-online", false, "im-friend-online", false, false},
      {"notify.block-im-friend-online", false, "im-app", false, true},
      {nullptr, true, "im-friend-online", false, false},
      {nullptr, true, "", true, true},
      {"notify.block-others", false, "", true, true},
      {"notify.block-others", false, "", false, false},
  };
  for (const Case& c : cases) {
    for (const char* key : {"notify.block-im-friend-online", "notify.block-others"}) {
      // Both keys are written on every pass, so a block set for one row does not carry over into
      // the next.
      SetUser(key, c.block_key != nullptr && std::string(key) == c.block_key);
    }
    SetUser("quiet.enable", c.quiet);
    const int blocked_before = blocked;
    const int deleted_before = probe.deleted;
    // The queue, the blocked count and the deletions grow over the whole table, so each row is
    // judged by the difference from its own starting values.
    const size_t queued_before = session.queue().size();
    if (c.update) {
      session.AddNotify(new TestUpdate(&probe));
    } else {
      session.AddNotify(new TestRecord(&probe, c.category));
    }
    const bool shown = session.queue().size() == queued_before + 1;
    EXPECT_EQ(shown, c.shown) << c.category << " quiet " << c.quiet;
    // A refused record must cause exactly one signal and one deletion, and an accepted one
    // neither. The session owns the record either way.
    EXPECT_EQ(blocked - blocked_before, c.shown ? 0 : 1);
    EXPECT_EQ(probe.deleted - deleted_before, c.shown ? 0 : 1);
  }
  ASSERT_EQ(hosts.size(), 1u);
  EXPECT_EQ(hosts[0]->opens, 1);
  // Four rows are shown, so the queue holds four records and the host was handed three of them
  // through AddData.
  EXPECT_EQ(hosts[0]->added.size(), session.queue().size() - 1);  // the first one opened it
}

TEST_F(Session, ParkedRecordIsSubmittedAgainWhenReady) {
  auto* record = new TestRecord(&probe, "im-friend-online");
  record->ready = false;
  session.AddNotify(record);
  // A record that is not ready is asked to prepare itself once and then waits apart from the
  // queue, without opening a host.
  EXPECT_EQ(record->prepared, 1);
  EXPECT_EQ(session.parked_count(), 1u);
  EXPECT_TRUE(hosts.empty());
  record->ready = true;
  // The test raises the signal itself, in place of a record that has finished loading. The session
  // then puts the record through the same checks as a new one.
  record->SignalReady(record);
  EXPECT_EQ(session.parked_count(), 0u);
  ASSERT_EQ(session.queue().size(), 1u);
  ASSERT_EQ(hosts.size(), 1u);
  // Blocked meanwhile: the second ready signal of another parked record deletes it.
  auto* late = new TestRecord(&probe, "im-friend-online");
  late->ready = false;
  session.AddNotify(late);
  SetUser("quiet.enable", true);
  late->ready = true;
  // Quiet mode was switched on while the record was parked, so the second check refuses it. The
  // session deletes it inside this call, and the pointer must not be used afterwards.
  late->SignalReady(late);
  EXPECT_EQ(blocked, 1);
  EXPECT_EQ(probe.deleted, 1);
}

TEST_F(Session, NothingOpensWhileTheScreenSaverRuns) {
  screen_saver = true;
  session.AddNotify(new TestRecord(&probe, "a"));
  session.AddNotify(new TestRecord(&probe, "b"));
  // Both records are kept even though no host was opened for them. The next record that arrives
  // after the screen saver has stopped opens one host for all three.
  EXPECT_TRUE(hosts.empty());
  screen_saver = false;
  session.AddNotify(new TestRecord(&probe, "c"));
  ASSERT_EQ(hosts.size(), 1u);
  EXPECT_EQ(hosts[0]->opens, 1);
  EXPECT_EQ(session.queue().size(), 3u);
}

TEST_F(Session, ClosingTheHostDeletesItsRecordsAndTheNextOpensANewHost) {
  session.AddNotify(new TestRecord(&probe, "a"));
  session.AddNotify(new TestRecord(&probe, "b"));
  auto* parked = new TestRecord(&probe, "c");
  parked->ready = false;
  session.AddNotify(parked);
  ASSERT_EQ(hosts.size(), 1u);
  hosts[0]->Close();  // from inside the host: it must survive its own handler
  // Reading the host after Close relies on the session not destroying it inside the closing
  // callback, even though host() already returns null.
  EXPECT_FALSE(hosts[0]->IsOpen());
  EXPECT_EQ(probe.deleted, 2);
  // A parked record was never handed to a host, so closing the host leaves it waiting.
  EXPECT_EQ(session.parked_count(), 1u);
  EXPECT_EQ(session.host(), nullptr);
  session.AddNotify(new TestRecord(&probe, "d"));
  ASSERT_EQ(hosts.size(), 2u);
  EXPECT_EQ(session.host(), hosts[1]);
}

TEST_F(Session, RemoveTellsTheHostTheIndexAndIgnoresStrangers) {
  auto* a = new TestRecord(&probe, "a");
  auto* b = new TestRecord(&probe, "b");
  auto* c = new TestRecord(&probe, "c");
  for (NotifyData* r :
       {static_cast<NotifyData*>(a), static_cast<NotifyData*>(b), static_cast<NotifyData*>(c)}) {
    session.AddNotify(r);
  }
  // This record lives on the stack and was never added. The session must look it up before
  // deleting, or it would free memory that it does not own.
  TestRecord stranger(&probe, "x");
  session.RemoveNotify(&stranger);
  EXPECT_EQ(probe.deleted, 0);
  session.RemoveNotify(b);
  // The record b stood at position 1 of a, b, c. The host needs the position it had before the
  // removal, and a and c keep their order.
  EXPECT_EQ(hosts[0]->removed, std::vector<int>{1});
  EXPECT_EQ(session.queue(), (std::vector<NotifyData*>{a, c}));
  EXPECT_EQ(probe.deleted, 1);
}

TEST_F(Session, EveryDeletedChatRecordIsForgottenFirst) {
  // Blocked.
  SetUser("notify.block-im-friend-chat", true);
  // Passing the client makes the record check on its deletion that it was forgotten. Here the
  // record is blocked, so it dies without ever reaching a queue.
  session.AddChatNotify(new TestRecord(&probe, "im-friend-chat", &client));
  EXPECT_EQ(blocked, 1);
  SetUser("notify.block-im-friend-chat", false);
  // Removed, and then closed with the chat host.
  auto* removed = new TestRecord(&probe, "im-friend-chat", &client);
  session.AddChatNotify(removed);
  session.AddChatNotify(new TestRecord(&probe, "im-friend-chat", &client));
  ASSERT_EQ(chat_hosts.size(), 1u);
  EXPECT_TRUE(hosts.empty()) << "chat records have a host of their own";
  session.RemoveChatNotify(removed);
  session.CloseHosts();
  // One record was blocked, one was removed and one went with its host, which covers three
  // different ways of deletion. None of them may skip the forgetting.
  EXPECT_EQ(probe.deleted, 3);
  EXPECT_EQ(probe.deleted_unforgotten, 0);
  // Parked and then ready: goes through the chat lane again.
  auto* parked = new TestRecord(&probe, "im-friend-chat", &client);
  parked->ready = false;
  session.AddChatNotify(parked);
  parked->ready = true;
  parked->SignalReady(parked);
  EXPECT_EQ(session.chat_queue().size(), 1u);
  // CloseHosts ended the first chat host, so the record that becomes ready now needs a second one.
  // That the ordinary queue is not used shows that a parked record remembers its lane.
  EXPECT_EQ(chat_hosts.size(), 2u);
}

TEST_F(Session, ChatRecordsLeftAtTheEndAreForgottenToo) {
  {
    // A session of its own inside a block, so that its destructor runs before the checks. It gets
    // no host factory, and the record is still queued when the session ends.
    jwtalk::NotifySession other(&client, {});
    other.SetScreenSaverProbe([] { return false; });
    other.AddChatNotify(new TestRecord(&probe, "im-friend-chat", &client));
  }
  EXPECT_EQ(probe.deleted, 1);
  EXPECT_EQ(probe.deleted_unforgotten, 0);
}

TEST_F(Session, FeedItemsByAgeWindowAndState) {
  // Sound is switched on because a shown item must also play one, so the table can check both
  // effects together.
  SetUser("sound.enable", true);
  struct Case {
    const char* what;
    int64_t age;
    bool offline;
    bool in_window;
    bool shown;
  };
  const Case cases[] = {
      {"300 s old", 300, false, false, true},       {"301 s old", 301, false, false, false},
      {"from the future", -60, false, false, true}, {"offline", 0, true, false, false},
      {"in a feed window", 0, false, true, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Every row gets a biz of its own, so no two rows can be taken for the same item.
    jwtalk::Feed feed = FreshFeed("biz" + std::to_string(n++), 5, c.age);
    feed.offline = c.offline;
    // The window state is set anew for each row. With an empty string no item of this table counts
    // as visible.
    feeds.shown = c.in_window ? feed.biz : "";
    const size_t before = session.queue().size();
    const size_t sounds_before = sounds.size();
    session.OnFeed(feed);
    // The age limit includes its end: 300 seconds is shown and 301 is not. An item stamped in the
    // future, as by a clock that runs ahead, still counts as fresh.
    EXPECT_EQ(session.queue().size() - before, c.shown ? 1u : 0u) << c.what;
    EXPECT_EQ(sounds.size() - sounds_before, c.shown ? 1u : 0u) << c.what;
  }
  EXPECT_EQ(sounds[0], "sounds\\showonline.wav");
}

TEST_F(Session, FeedBlocksDecideSoundAndToast) {
  SetUser("sound.enable", true);
  const jwtalk::Feed album = FreshFeed("album1", 7, 0);
  SetUser("notify.block-album", true);
  // With the item's own category blocked, neither sound nor toast comes. No record was ever made,
  // so the blocked signal stays silent as well.
  session.OnFeed(album);
  EXPECT_TRUE(sounds.empty());
  EXPECT_TRUE(session.queue().empty());
  EXPECT_EQ(blocked, 0) << "an item is blocked before it becomes a record";

  SetUser("notify.block-album", false);
  SetUser("notify.block-im-friend-status", true);
  session.OnFeed(album);
  // This block applies to the record made from the item and not to the item itself. The sound has
  // already been played when the record is refused, so the sound count and the blocked count both
  // go up by one.
  EXPECT_EQ(sounds.size(), 1u);
  EXPECT_TRUE(session.queue().empty());
  EXPECT_EQ(blocked, 1);

  SetUser("notify.block-im-friend-status", false);
  jwbase::AppConfig().SetValue("run.notify-block-all", true);
  session.OnFeed(album);
  // This setting does not belong to the fixture's client, so it is put back at once, before the
  // checks. The block stopped the sound too, which leaves the count at 1.
  jwbase::AppConfig().SetValue("run.notify-block-all", false);
  EXPECT_EQ(sounds.size(), 1u);
  EXPECT_TRUE(session.queue().empty());
}

TEST_F(Session, FeedRecordsOfOneItemShareOneControlUntilTheLastGoes) {
  SetUser("sound.enable", false);
  const jwtalk::Feed feed = FreshFeed("same", 5, 0);
  session.OnFeed(feed);
  session.OnFeed(feed);
  ASSERT_EQ(session.queue().size(), 2u);
  NotifyData* first = session.queue()[0];
  NotifyData* second = session.queue()[1];
  // The first call has the control built through the feed source. The second record must then get
  // the same widget back, so made stays at 1.
  QWidget* shown = first->CreateCtrl();
  // Tells whoever shows the record not to delete the control, since another record may still be
  // using it.
  EXPECT_TRUE(first->KeepCtrl());
  EXPECT_EQ(second->CreateCtrl(), shown);
  EXPECT_EQ(feeds.made, 1);
  session.OnReplyCountChanged("same", 7);
  session.OnLikedChanged("same", true);
  // A change for another biz must not reach this control, so the reply count has to stay at 7 and
  // not become 9.
  session.OnReplyCountChanged("other", 9);
  auto* ctrl = static_cast<FakeFeeds::Ctrl*>(session.GetFeedNotifyCtrl(feed));
  EXPECT_EQ(ctrl->replies, 7);
  EXPECT_TRUE(ctrl->liked);
  // The shared control has to outlive the first record. It goes only when the last record of the
  // item is removed, which brings live down to 0.
  session.RemoveNotify(first);
  EXPECT_EQ(feeds.live, 1) << "the second record still shows the control";
  EXPECT_EQ(second->CreateCtrl(), shown);
  session.RemoveNotify(second);
  EXPECT_EQ(feeds.live, 0);
}

// The stored value is in minutes: 15 gives 15 * 60 * 1000 = 900000 ms. Zero and negative values
// give five minutes, so the timer cannot end up with an empty period.
TEST_F(Session, QuietSummaryPeriod) {
  struct Case {
    const char* stored;
    int period_ms;
  };
  for (const Case& c :
       {Case{"15", 900000}, Case{"5", 300000}, Case{"0", 300000}, Case{"-1", 300000}}) {
    ASSERT_TRUE(client.config.SetUserValue("quiet.interval", std::string(c.stored)));
    EXPECT_EQ(session.QuietSummaryPeriodMs(), c.period_ms) << c.stored;
  }
  // Without a signed-on user the stored interval no longer applies, and the period is 30 minutes,
  // or 1800000 ms.
  client.config.Reset(/*save=*/false);
  EXPECT_EQ(session.QuietSummaryPeriodMs(), 1800000) << "no user";
}

TEST_F(Session, QuietSummaryRepeatsWithTheTextsAndPages) {
  // Created before the summary is armed, so that the timer runs on this clock and the test decides
  // when time passes.
  ui::ManualClock clock;
  SetUser("quiet.enable", true);
  ASSERT_TRUE(client.config.SetUserValue("quiet.interval", std::string("15")));
  feeds.stories = 3;
  feeds.notices = 2;
  session.ArmQuietSummary();
  // One millisecond short of the 15 minutes, so nothing may appear yet. The next single
  // millisecond completes the period.
  clock.Advance(899999);
  EXPECT_TRUE(client.balloons.empty());
  clock.Advance(1);
  ASSERT_EQ(client.balloons.size(), 1u);
  EXPECT_EQ(client.balloons[0].title, "Zarn提醒您:");
  EXPECT_EQ(client.balloons[0].text, "安静模式提醒：您接收到3条新鲜事和2条新留言及回复");
  EXPECT_EQ(client.balloons[0].seconds, 5);
  // The click is replayed through the stored callback. With new stories it opens page 0, and with
  // notices alone, further down, it opens page 2.
  client.balloons[0].on_click();
  EXPECT_EQ(client.main_pages, std::vector<int>{0});

  feeds.notices = 0;
  // The summary is not armed again here, so this balloon also proves that the timer repeats. A
  // count of zero drops its half of the sentence.
  clock.Advance(900000);
  ASSERT_EQ(client.balloons.size(), 2u);
  EXPECT_EQ(client.balloons[1].text, "安静模式提醒：您接收到3条新鲜事");
  feeds.notices = 2;
  feeds.stories = 0;
  clock.Advance(900000);
  ASSERT_EQ(client.balloons.size(), 3u);
  EXPECT_EQ(client.balloons[2].text, "安静模式提醒：您接收到2条新留言及回复");
  client.balloons[2].on_click();
  EXPECT_EQ(client.main_pages, (std::vector<int>{0, 2}));

  // Nothing while the main window shows, while offline, or with nothing new.
  client.has_main = client.main_shown = true;
  // Three periods pass, each with one reason for silence. In the last one the stories are still 0
  // from before, so clearing the notices leaves nothing to report.
  clock.Advance(900000);
  client.main_shown = false;
  client.online = false;
  clock.Advance(900000);
  client.online = true;
  feeds.notices = 0;
  clock.Advance(900000);
  EXPECT_EQ(client.balloons.size(), 3u);
  // A click while a main window exists opens nothing more.
  client.balloons[2].on_click();
  EXPECT_EQ(client.main_pages.size(), 2u);

  SetUser("quiet.enable", false);
  // Arming looks at the setting again, so calling it with quiet mode off stops the running timer.
  session.ArmQuietSummary();
  EXPECT_FALSE(session.IsQuietSummaryArmed());
}

TEST_F(Session, AnAppNoticeBecomesARecord) {
  // The notice enters as plain data. The session wraps it in a record and puts it through the same
  // path as others, which ends in the ordinary queue.
  session.OnAppNotify(jwtalk::AppNotify{"1", "Farm", "i", "<b>x</b>"});
  ASSERT_EQ(session.queue().size(), 1u);
  EXPECT_STREQ(session.queue()[0]->Caption(), "Farm通知");
}

}  // namespace
