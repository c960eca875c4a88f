/*
 * Runs a feed session with its real database and talk pump but with scripted windows and time. The
 * suite setup starts one local service and one logged-in pump that all tests of the suite share,
 * while each test gets its own home, config and data manager. Requests the session posts reach
 * PostRecorder on the talk thread, are stored as text under a lock, and come back to the test
 * through Drain. The fixture's factory methods hand ownership of each fake to the session and keep
 * a raw pointer, so those pointers are valid only while the session holds the object.
 */
#include "feed_session_env.h"

#include "base/service_settings.h"
#include "config/config_impl.h"
#include "net/message_queue.h"
#include "net/ssl_adapter.h"
#include "net/xmpp_client_settings.h"
#include "social/feed_tasks.h"
#include "support/fixtures.h"
#include "support/wait_until.h"
#include "talk/talk_extension.h"
#include "talk/talk_message_id.h"
#include "talk/xmpp_names.h"
#include "talk_test_support.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace feed_test {
namespace {

using namespace std::chrono_literals;
using jwtalk::Feed;

// The cast matches only the exact payload type, and a null payload also gives null. The result
// points into the payload, so it must not be kept after the payload is gone.
template <class T>
const T* PayloadOf(net::MessageData* payload) {
  const auto* typed = dynamic_cast<const net::TypedMessageData<T>*>(payload);
  return typed != nullptr ? &typed->data() : nullptr;
}

// Stands in for the feed tasks on the talk thread: keeps each feed request with its payload.
class PostRecorder final : public jwtalk::TalkExtension {
 public:
  std::vector<uint32_t> RequestIds() const override {
    return {jwtalk::MSG_FEED_REPLY, jwtalk::MSG_REPLY_COUNTS, jwtalk::MSG_FEED_READ,
            jwtalk::MSG_RESOURCE_READ};
  }
  // Probes the payload for each known type and turns it into text, so tests can compare plain
  // strings: the ids 3 and 5 become "3,5", and a reply becomes "biz|replier|text". A payload of
  // any other type is not recorded and returns false. The text is built before the lock is taken,
  // which keeps the talk thread's hold on it short.
  bool RunRequest(uint32_t id, net::MessageData* payload, jwtalk::TalkSession&) override {
    std::string text;
    if (const auto* value = PayloadOf<int64_t>(payload)) {
      text = std::to_string(*value);
    } else if (const auto* feed = PayloadOf<Feed>(payload)) {
      text = feed->biz;
    } else if (const auto* ids = PayloadOf<std::vector<int64_t>>(payload)) {
      for (const int64_t each : *ids) {
        text += (text.empty() ? "" : ",") + std::to_string(each);
      }
    } else if (const auto* request = PayloadOf<jwtalk::FeedReplyRequest>(payload)) {
      text = request->feed.biz + "|" + request->replier_id + "|" + request->text;
    } else {
      return false;
    }
    const std::lock_guard guard(lock);
    posted.push_back({id, text});
    return true;
  }

  std::mutex lock;
  std::vector<Posted> posted;  // guarded by lock
};

// Set before the pump takes ownership and cleared after the pump is deleted, so the helpers below
// may be used only between suite setup and teardown.
PostRecorder* recorder = nullptr;  // owned by the pump

// Taking and emptying the list happen under one lock, so a request that arrives meanwhile lands in
// the next call's result and is not lost.
std::vector<Posted> Drain() {
  const std::lock_guard guard(recorder->lock);
  return std::exchange(recorder->posted, {});
}

size_t PostedCount() {
  const std::lock_guard guard(recorder->lock);
  return recorder->posted.size();
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const Posted& posted) {
  return out << posted.id << ":" << posted.payload;
}

// The sign of the delay chooses the kind of timer. At now_ms 0, -60000 gives a first due time of
// 60000 and a period of 60000, while 500 gives one firing at 500. A delay of 0 is due at once but
// still fires only inside Advance, if only Advance(0). Setting an id again replaces its timer.
void FakeScheduler::SetTimer(int id, int delay_ms, std::function<void()> callback) {
  const int period = delay_ms < 0 ? -delay_ms : 0;
  timers_[id] = Timer{now_ms + (delay_ms < 0 ? -delay_ms : delay_ms), period, std::move(callback)};
}

// The thread gets its own copy of the gate, so changing or destroying the scheduler afterwards
// does not affect a run already started. Nothing joins the thread; a test has to notice the end of
// a run by its effects.
void FakeScheduler::RunOnWorker(std::function<void()> body) {
  std::thread([body = std::move(body), gate = gate] {
    if (gate) {
      gate();
    }
    body();
  }).detach();
}

// Fires one timer per round, always the earliest one due by the end time, and searches afresh
// because a callback may add or remove timers. With a 60000 period and a single timer at 90000,
// Advance(120000) from 0 fires at 60000, 90000 and 120000. On equal due times the lower id goes
// first, since the map is sorted by id and the comparison is strict.
void FakeScheduler::Advance(int64_t ms) {
  const int64_t end = now_ms + ms;
  for (;;) {
    auto next = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
      if (it->second.due <= end && (next == timers_.end() || it->second.due < next->second.due)) {
        next = it;
      }
    }
    if (next == timers_.end()) {
      break;
    }
    // The callback sees its own due time as the current time. The max keeps the clock from going
    // back when now_ms is already past that due time.
    now_ms = std::max(now_ms, next->second.due);
    auto callback = next->second.callback;  // a copy: the call may replace or kill it
    if (next->second.period > 0) {
      // The timer is moved on or erased before its callback runs, because the callback may kill or
      // reset the same id and leave the iterator dangling. Counting from the due time rather than
      // from now keeps the period free of drift.
      next->second.due += next->second.period;
    } else {
      timers_.erase(next);
    }
    callback();
  }
  now_ms = end;
}

// The predicate lets a run pass at once if the gate was opened earlier, and guards against
// spurious wakeups. The count changes under the lock, so once Waiting() is true a run has really
// arrived here.
void Gate::Wait() {
  std::unique_lock guard(lock_);
  ++waiting_;
  opened_.wait(guard, [this] { return open_; });
  --waiting_;
}

// There is no way to close the gate again: runs that come later go straight through.
void Gate::Open() {
  const std::lock_guard guard(lock_);
  open_ = true;
  opened_.notify_all();
}

bool Gate::Waiting() const {
  const std::lock_guard guard(lock_);
  return waiting_ > 0;
}

jwtalk::FeedWindow* RecordingWindows::FindWindow(const std::string& biz) {
  const auto found = open.find(biz);
  return found == open.end() ? nullptr : found->second.get();
}

// The opening is recorded and on_open runs before the window is in the map, so FindWindow called
// from on_open returns null on a first opening. Opening the same biz again adds another entry to
// the list but returns the existing window.
jwtalk::FeedWindow* RecordingWindows::OpenFeedWindow(const Feed& feed) {
  opened.push_back(feed.biz);
  if (on_open) {
    on_open(feed.biz);
  }
  auto& window = open[feed.biz];
  if (!window) {
    window = std::make_unique<RecordingWindow>();
  }
  return window.get();
}

testing_support::TempDir* FeedSessionTest::service_dir_ = nullptr;
testing_support::LocalService* FeedSessionTest::service_ = nullptr;
jwtalk::TalkPump* FeedSessionTest::pump_ = nullptr;
jwbase::ServiceSettings FeedSessionTest::saved_settings_;
jwtalk::XmppServiceSettings FeedSessionTest::saved_names_;

void FeedSessionTest::SetUpTestSuite() {
  talk_test::EnsureQtApp();
  service_dir_ = new testing_support::TempDir();
  service_ = new testing_support::LocalService(
      service_dir_->path() / "service",
      {.half = testing_support::LocalService::Half::kChatOnly, .peers = false});
  ASSERT_TRUE(service_->Start()) << "the local service did not start:\n" << service_->ReadOutput();
  saved_settings_ = jwbase::GetServiceSettings();
  // Taken before the service settings change: the first read makes the names from them.
  saved_names_ = {jwtalk::ServiceNamespacePrefix(), jwtalk::GroupChatDomain()};
  jwbase::ServiceSettings settings = saved_settings_;
  settings.chat_domain = service_->Setting("chat_domain");
  settings.namespace_prefix = service_->Setting("namespace_prefix");
  settings.group_chat_domain = service_->Setting("group_chat_domain");
  settings.feed_domain = service_->Setting("feed_domain");
  jwbase::SetServiceSettings(settings);
  jwtalk::SetXmppServiceSettings(jwtalk::XmppServiceSettings());
  net::SSLAdapter::SetExtraCaFile(service_->ca_cert().string());
  // Only the loopback address resolves; every other host gets an empty list, so the pump's lookups
  // through this resolver cannot lead to an outside server.
  pump_ = new jwtalk::TalkPump([](const std::string& host) {
    return host == "127.0.0.1" ? std::vector<std::string>{host} : std::vector<std::string>{};
  });
  auto owned = std::make_unique<PostRecorder>();
  // The raw pointer has to be taken before the move below empties the owner.
  recorder = owned.get();
  pump_->AddExtension(std::move(owned));
  net::XmppClientSettings login;
  login.set_user(testing_support::LocalService::kDemoNode);
  login.set_pass(net::CryptString(testing_support::LocalService::kDemoPassword));
  login.set_host(service_->Setting("chat_domain"));
  login.set_resource("pc");
  login.set_server(net::SocketAddress("127.0.0.1", service_->xmpp_plain_port()));
  pump_->Login(login);
  ASSERT_TRUE(WaitFor([] { return pump_->GetState() == jwtalk::PUMP_ONLINE; }))
      << "the pump did not log in";
}

// The pump goes first, while the service it talks to still exists, and takes the recorder with it.
// The saved process-wide settings are put back last, for suites that run later in the same
// process.
void FeedSessionTest::TearDownTestSuite() {
  delete pump_;
  pump_ = nullptr;
  net::SSLAdapter::SetExtraCaFile({});
  recorder = nullptr;
  delete service_;
  delete service_dir_;
  jwbase::SetServiceSettings(saved_settings_);
  jwtalk::SetXmppServiceSettings(saved_names_);
}

// The environment is pointed at the temporary home before the user is set and the data manager is
// created. The directories must exist before the template is copied, as copy_file does not create
// them. The final Drain throws away requests left by an earlier test, since the recorder is shared
// by the suite.
FeedSessionTest::FeedSessionTest() {
  setenv("HOME", home.path().c_str(), 1);
  setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  std::filesystem::create_directories(home / "data" / "Zarn");
  std::filesystem::create_directories(home / "config");
  jwbase::AppConfig().ClearSettings();
  jwbase::AppConfig().SetValue("run.config-dir", (home / "config").string());
  std::filesystem::copy_file(testing_support::FixturePath("../../data/templateen.txt"),
                             home / "data" / "Zarn" / "templateen.txt");
  (void)config.SetUser(self_uid);
  data = std::make_unique<jwtalk::DataManager>(self_uid + "@" + service_->Setting("chat_domain"));
  data->Load();
  (void)Drain();
}

// The home directory is the first of the fixture's own members and so is destroyed last, after the
// data manager and the config that use it.
FeedSessionTest::~FeedSessionTest() {
  data.reset();
  config.Reset(/*save=*/false);
}

// A main window then exists in any case, but whether it counts as shown depends on
// main_window_shows.
void FeedSessionTest::ShowMainWindow(int page) {
  main_pages.push_back(page);
  has_main = true;
  main_shown = main_window_shows;
}

std::unique_ptr<jwtalk::FeedWndManager> FeedSessionTest::CreateFeedWndManager(
    jwtalk::FeedSession&) {
  if (!with_windows) {
    return nullptr;
  }
  auto owned = std::make_unique<RecordingWindows>();
  windows = owned.get();
  return owned;
}

// The gate is copied here, so a test must set it before the session creates its scheduler; after
// that only clock->gate has an effect.
std::unique_ptr<jwtalk::FeedScheduler> FeedSessionTest::CreateScheduler() {
  auto owned = std::make_unique<FakeScheduler>();
  owned->gate = gate;
  clock = owned.get();
  return owned;
}

// The flag is cleared first because the window's destructor sets it through the pointer. All
// centres share this one flag, so it is meaningful for the latest one only if the earlier one is
// already gone.
std::unique_ptr<jwtalk::NotificationWindow> FeedSessionTest::CreateNotificationWnd(
    jwtalk::FeedSession&) {
  notification_deleted = false;
  auto owned = std::make_unique<RecordingNotificationWnd>(&notification_deleted);
  notification = owned.get();
  return owned;
}

std::unique_ptr<jwtalk::ReminderWindow> FeedSessionTest::CreateReminderWnd(
    jwtalk::FeedSession&, std::unique_ptr<jwtalk::Reminder> reminder) {
  ++reminder_wnds_made;
  reminder_wnd_deleted = false;
  auto owned = std::make_unique<RecordingReminderWnd>(std::move(reminder), &reminder_wnd_deleted);
  reminder_wnd = owned.get();
  return owned;
}

std::unique_ptr<jwtalk::FeedSession> FeedSessionTest::NewSession() {
  return std::make_unique<jwtalk::FeedSession>(this);
}

bool FeedSessionTest::WaitFor(const std::function<bool()>& done) {
  return testing_support::WaitUntilProcessingEvents(done, 20s);
}

// The count is a minimum: the result holds more if more has arrived. On a timeout the test is
// marked failed, yet whatever did arrive is still returned.
std::vector<Posted> FeedSessionTest::TakePosted(size_t count) {
  EXPECT_TRUE(WaitFor([&] { return PostedCount() >= count; }))
      << "only " << PostedCount() << " of " << count << " requests reached the talk thread";
  return Drain();
}

// The condition is never true, so the full 300 ms pass with events being processed, giving
// unwanted requests time to show up.
std::vector<Posted> FeedSessionTest::PostedWithinAWhile() {
  (void)testing_support::WaitUntilProcessingEvents([] { return false; }, 300ms);
  return Drain();
}

// A failed assertion leaves only this helper; the calling test carries on.
void FeedSessionTest::Exec(const std::string& sql) {
  const auto db = data->OpenFeedDb();
  ASSERT_TRUE(db);
  db->exec(sql);
}

// Returns -99 when the query yields no row, which keeps "no row" apart from a stored 0. EXPECT is
// used because the ASSERT macros need a function that returns void.
int64_t FeedSessionTest::QueryInt(const std::string& sql) {
  const auto db = data->OpenFeedDb();
  EXPECT_TRUE(db);
  SQLite::Statement query(*db, sql);
  return query.executeStep() ? query.getColumn(0).getInt64() : -99;
}

// Writes past the session, so no signal is raised. The refbiz and fromname fields have no column
// in this insert and are dropped. Bind positions start at 1 and must follow the column list.
void FeedSessionTest::StoreRow(const Feed& feed, bool unread, bool starred) {
  const auto db = data->OpenFeedDb();
  ASSERT_TRUE(db);
  SQLite::Statement insert(*db,
                           "INSERT INTO feed(id, actor, [time], type, stype, content, biz, link, "
                           "unread, starred, replycount, likescount) VALUES(?,?,?,?,?,?,?,?,?,?,?,?)");
  insert.bind(1, static_cast<int64_t>(feed.id));
  insert.bind(2, static_cast<int64_t>(feed.actor));
  insert.bind(3, feed.time);
  insert.bind(4, feed.type);
  insert.bind(5, feed.stype);
  insert.bind(6, feed.content);
  insert.bind(7, feed.biz);
  insert.bind(8, feed.link);
  insert.bind(9, unread ? 1 : 0);
  insert.bind(10, starred ? 1 : 0);
  insert.bind(11, feed.replycount);
  insert.bind(12, feed.likescount);
  insert.exec();
}

// A directory in place of the file makes SQLite's open fail, and the entry inside it keeps a plain
// remove of that path from succeeding.
void FeedSessionTest::BreakFeedDb() {
  const std::filesystem::path path = data->GetFeedDbPath();
  std::filesystem::remove(path);
  std::filesystem::create_directories(path / "in-the-way");
}

// The time grows with the id, so a higher id is a newer story: id 7 gets 1007.
Feed Story(int64_t id, const std::string& biz, int64_t actor) {
  Feed feed;
  feed.id = id;
  feed.actor = actor;
  feed.time = 1000 + static_cast<int32_t>(id);
  feed.type = 5;
  feed.stype = 502;
  feed.biz = biz;
  feed.content = "<f><title>story " + biz + "</title></f>";
  return feed;
}

// The fixed time makes a notice newer than any Story with an id below 1000. The link is set both
// as a field and inside the content.
Feed Notice(int64_t id, const std::string& biz, const std::string& refbiz,
            const std::string& link) {
  Feed feed;
  feed.id = id;
  feed.actor = 9;
  feed.time = 2000;
  feed.type = 2;
  feed.stype = 205;
  feed.biz = biz;
  feed.refbiz = refbiz;
  feed.link = link;
  feed.fromname = "Ann";
  feed.content = "<f><link>" + link + "</link></f>";
  return feed;
}

// The has_slots base disconnects these slots when the log is destroyed, so a log may go before its
// session.
SignalLog::SignalLog(jwtalk::FeedSession& session) {
  session.SignalFeedAdded.connect(this, &SignalLog::FeedAdded);
  session.SignalReplyCountChanged.connect(this, &SignalLog::ReplyCounts);
  session.SignalLikesCountChanged.connect(this, &SignalLog::LikesCounts);
  session.SignalShareCountChanged.connect(this, &SignalLog::ShareCounts);
  session.SignalFeedReadChanged.connect(this, &SignalLog::ReadChanged);
  session.SignalUnreadFeedCountChanged.connect(this, &SignalLog::UnreadFeedCount);
  session.SignalUnreadNoticeCountChanged.connect(this, &SignalLog::UnreadNoticeCount);
  session.SignalFeedArrived.connect(this, &SignalLog::Arrived);
  session.SignalNoticeArrived.connect(this, &SignalLog::NoticeArrived);
  session.SignalLikedChanged.connect(this, &SignalLog::Liked);
  session.SignalStarredChanged.connect(this, &SignalLog::Starred);
  session.SignalFocusChanged.connect(this, &SignalLog::Focus);
  session.SignalFocusUnhandledChanged.connect(this, &SignalLog::Unhandled);
  session.SignalFocusListChanged.connect(this, &SignalLog::FocusList);
  session.SignalStoryNoticesRead.connect(this, &SignalLog::StoryNotices);
  session.SignalNewsFeedLoaded.connect(this, &SignalLog::NewsLoaded);
  session.SignalRepliesLoaded.connect(this, &SignalLog::RepliesLoaded);
  session.SignalFocusTimeChanged.connect(this, &SignalLog::FocusTime);
}

// Joins all counts of one signal into a single line, such as "replies a=2 b=0"; an empty set
// leaves just the name.
void SignalLog::Counts(const char* name, const jwtalk::BizCounts& counts) {
  std::string line = name;
  for (const auto& [biz, count] : counts) {
    line += " " + biz + "=" + std::to_string(count);
  }
  Add(line);
}

std::vector<std::string> SignalLog::Take() { return std::exchange(lines, {}); }

}  // namespace feed_test
