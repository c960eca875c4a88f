// The feed list's hot paths on a real encrypted feed database of 2,000 stories of the local
// service's kinds and mix, stored the way the feed session stores a news batch, with the shipped
// English templates. Targets:
// - opening: ShowMode(0) until the first paint with the first 6 items laid out, at most 100 ms;
// - one item (creating a story item and its first layout) at most 3 times Qt's own reading and
//   layout of the same story's markup (QTextDocument::setHtml), measured in the same run;
// - a page step near the end: PageDown until the next 10 items are in and painted, at most
//   50 ms, with no turn of the event loop over 16 ms;
// - with all 2,000 items in the list: a page step of the scroll bar and its paint at most 16 ms;
//   the resident memory the 2,000 items take is reported per 1,000 items;
// - the 10 s refresh at rest, when the store has nothing new: a query, no reopening.
#include "base/head_image_directory.h"
#include "base/head_image_downloader.h"
#include "base/http_keeper.h"
#include "base/thread_pool.h"
#include "config/config_impl.h"
#include "config/user_config_manager.h"
#include "contacts/bench_contacts.h"
#include "ctrls/async_head.h"
#include "ctrls/event_loop_turns.h"
#include "ctrls/qt_bench_app.h"
#include "feed/feed_ctrl.h"
#include "feed/feed_list.h"
#include "feed/feed_share_window.h"
#include "feed/feed_views_client.h"
#include "net/xml_element.h"
#include "social/feed.h"
#include "social/feed_element.h"
#include "social/feed_list_conditions.h"
#include "social/feed_rows.h"
#include "social/feed_session.h"
#include "social/feed_templates.h"
#include "storage/data_manager.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"
#include "talk/talk_pump.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextDocument>
#include <QWindow>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kStories = 2000;
constexpr int kFriends = 40;
constexpr char kUid[] = "100000";
constexpr char kFeedNs[] = "http://chat.zarn.im/xfeed";
constexpr int kListWidth = 360;
constexpr int kListHeight = 700;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

std::string Text(const std::string& name, const std::string& value) {
  return "<" + name + ">" + value + "</" + name + ">";
}

std::string Photo(const std::string& element, const std::string& pid, const std::string& aid) {
  // No picture addresses: the layout takes the templates' picture sizes, nothing is fetched.
  return "<" + element + ">" + Text("image", "") + Text("bigImage", "") +
         Text("url", "http://127.0.0.1/video/" + pid) +
         (aid.empty() ? Text("id", pid) : Text("pid", pid) + Text("aid", aid)) + "</" + element +
         ">";
}

std::string Owner(int64_t uid, const std::string& name) {
  return "<owner>" + Text("name", name) + Text("id", std::to_string(uid)) + "</owner>";
}

// The kinds of the local service's data set in its order: two statuses, a photo story, a
// share, a blog entry and a friend's activity, each kind's sub-types taken in turn.
int StypeOf(int n) {
  static const std::vector<std::vector<int>> kKinds = {
      {502}, {502}, {701, 702, 703, 704}, {107, 103, 110}, {601}, {205, 201, 202, 203, 204, 206}};
  const std::vector<int>& variants = kKinds[n % kKinds.size()];
  return variants[(n / kKinds.size()) % variants.size()];
}

int TypeOf(int stype) {
  if (stype == 502) return 5;
  if (stype >= 701) return 7;
  if (stype == 601) return 6;
  if (stype >= 201 && stype <= 206) return 2;
  return 1;
}

// What a story of `stype` shows, in the elements the service writes for that kind.
std::string Fields(int stype, int n, int64_t actor, const std::string& name) {
  const std::string number = std::to_string(n + 1);
  const std::string pid = std::to_string(actor * 1000 + 1) + "0" + std::to_string(1 + n % 4);
  const std::string aid = pid.substr(0, pid.size() - 2);
  switch (stype) {
    case 502: {
      const std::string text = n % 3 == 0
                                   ? "Just finished a 10k run! 今天天气真好，周末和家人去了海边。"
                                   : "Anyone up for board games tonight?";
      return Text("dID", number) + "<status>" + Text("raw", text) + Text("title", text) +
             "</status>";
    }
    case 601:
      return Text("blogID", number) + "<blog>" + Text("title", "我的周末") +
             Text("url", "http://127.0.0.1/www/posts/" + number) + Text("id", number) +
             Text("digest", "A short note about a long walk by the river.") + "</blog>";
    case 701:
    case 704:
      return Text("pid", pid) + "<album>" + Text("title", "Holiday") +
             Text("url", "http://127.0.0.1/www/album") + Text("aid", aid) +
             Photo("photo", pid, "") + Owner(actor, name) + "</album>";
    case 702:
    case 703: {
      std::string album = Text("pid", pid) + "<album>" + Text("title", "Holiday") +
                          Text("url", "http://127.0.0.1/www/album") + Text("id", aid);
      for (int i = 0; i < (stype == 702 ? 3 : 6); ++i) {
        album += Photo(i == 0 ? "photo" : "photo" + std::to_string(i), pid, aid);
      }
      return album + "</album>";
    }
    case 103:
    case 107:
    case 110: {
      std::string share = Text("id", number);
      if (stype == 103) {
        share += "<album>" + Text("title", "Holiday") + Text("url", "http://127.0.0.1/www/1") +
                 Text("id", aid) + Photo("photo", pid, "") + Owner(actor, name) + "</album>";
      } else if (stype == 107) {
        share += "<shared_link>" + Text("eurl", "http://food.example.net/coffee") +
                 Text("title", "How to brew pour-over coffee") + "</shared_link>";
      } else {
        share += "<video>" + Text("image", "") + Text("url", "http://127.0.0.1/video/" + pid) +
                 Text("displayurl", "http://127.0.0.1/video/" + pid) +
                 Text("title", "Sunset timelapse") + Owner(actor, name) + "</video>";
      }
      return "<share>" + share + Text("comment", "Worth a read") + "</share>";
    }
    default: {
      static const std::map<int, std::string> kWords = {
          {201, "likes"}, {202, "played"}, {203, "updated"}, {204, "changed"}};
      const auto word = kWords.find(stype);
      const std::string tag = word != kWords.end() ? word->second : "befriend";
      return "<" + tag + "><" + tag + "_link>" + Text("eurl", "http://127.0.0.1/www/friend") +
             Text("title", stype >= 205 ? "Isla Morgan" : "Word Puzzle") + "</" + tag + "_link></" +
             tag + ">";
    }
  }
}

// Story n as the service's feed item, read by the client's own reader.
jwtalk::Feed ServiceStory(int n, int64_t now) {
  static const char* const kNames[] = {"Emma Hughes", "王小明", "Ruby Griffin", "李静",
                                       "Noah Price"};
  const int stype = StypeOf(n);
  const int64_t actor = -(100001 + n % kFriends);
  const std::string name = kNames[n % 5];
  const std::string id = std::to_string(n + 1);
  const std::string biz =
      std::to_string(-actor) + "_" + id + "_" + std::to_string(stype) + "_" + std::to_string(actor);
  const std::string xml =
      std::string("<xfeed xmlns=\"") + kFeedNs + "\">" + Text("id", id) +
      Text("actor", std::to_string(actor)) + Text("time", std::to_string(now - n * 1800)) +
      Text("type", std::to_string(TypeOf(stype))) + Text("stype", std::to_string(stype)) +
      Text("typen", "story") + Text("stypen", "story") + Text("resource", biz) + "<tpl>" +
      Text("src", "{{#from}}{{name}}{{/from}}: {{title}}") + Text("icon", "story.png") + "</tpl>" +
      Text("reply_tpl", "{{#reply}}{{content}}{{/reply}}") + "<f>" + Text("biz", biz) +
      Text("type", std::to_string(stype)) + Text("fromname", name) +
      Text("count", std::to_string(n % 4)) + "<from>" + Text("fID", std::to_string(actor)) +
      Text("name", name) + "</from>" + Text("title", "story " + id) +
      Fields(stype, n, actor, name) + "</f></xfeed>";
  jwtalk::Feed feed;
  std::vector<jwtalk::FeedReply> replies;
  const auto element = net::XmlElement::ForStr(xml);
  if (!element || !jwtalk::ParseFeedElement(*element, feed, replies)) {
    std::abort();  // the bench's own markup: a fault here is the bench's
  }
  return feed;
}

class NoPictures final : public jwbase::HeadImageDirectory {
 public:
  std::optional<std::string> ContactPhoto(const std::string&) override { return std::nullopt; }
  void SetContactPhoto(const std::string&, const std::string&) override {}
  std::optional<User> LookupUser(std::int64_t) override { return std::nullopt; }
  void AddContact(const std::string&, const User&, const std::string&) override {}
  void RefreshVCardIfStale(const std::string&) override {}
};

// The signed-in account in a home of its own: its feed database with the 2,000 stories, the
// feed session over it and the views' client the items reach the application through.
class Account final : public jwtalk::FeedSessionHost,
                      public jwtalk::FeedViewsClient,
                      public jwtalk::HeadCtrlClient {
 public:
  Account() {
    bench_support::App("feed_list_bench");
    setenv("HOME", home.path().c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    std::filesystem::create_directories(home / "data" / "Zarn");
    std::filesystem::create_directories(home / "config");
    jwbase::AppConfig().ClearSettings();
    jwbase::AppConfig().SetValue("run.config-dir", (home / "config").string());
    jwbase::AppConfig().SetValue("main.Language", "EN-US");
    std::filesystem::copy_file(testing_support::FixturePath("../../data/templateen.txt"),
                               home / "data" / "Zarn" / "templateen.txt");
    (void)config.SetUser(kUid);
    data = std::make_unique<jwtalk::DataManager>("-" + std::string(kUid) + "@chat.zarn.im");
    data->Load();
    pump = std::make_unique<jwtalk::TalkPump>();
    session = std::make_unique<jwtalk::FeedSession>(this);
    jwtalk::RegisterFeedViewsClient(*session, this);
    pool.Start(2);
    Store();
  }
  ~Account() override {
    jwtalk::RegisterFeedViewsClient(*session, nullptr);
    session.reset();
    pool.Stop();
    config.Reset(/*save=*/false);
  }

  // Through the session's own intake: templates applied, then stored in batches of 200.
  void Store() {
    const int64_t now = QDateTime::currentSecsSinceEpoch();
    const auto templates =
        jwtalk::FeedTemplates::FromFile((home / "data" / "Zarn" / "templateen.txt").string());
    const jwtalk::DbFileOpener opener = data->GetFeedDbOpener();
    for (int start = 0; start < kStories; start += 200) {
      std::vector<jwtalk::Feed> batch;
      for (int n = start; n < start + 200; ++n) {
        jwtalk::Feed story = ServiceStory(n, now);
        std::vector<jwtalk::FeedReply> replies;
        (void)templates->ApplyTemplates(story, replies);
        story.unread = true;
        batch.push_back(std::move(story));
      }
      (void)jwtalk::FeedSession::StoreIntakeBatch(opener, batch,
                                                  std::vector<bool>(batch.size(), false));
    }
  }

  // All stories of the store, newest first.
  std::vector<jwtalk::Feed> AllStories() {
    static const std::string kUnread = "unread = 1";
    return session->QueryFeedsByType({}, QDateTime::currentSecsSinceEpoch() + 1, kStories,
                                     &kUnread);
  }

  // FeedSessionHost
  jwtalk::DataManager& GetDataManager() override { return *data; }
  jwtalk::TalkPump& GetTalkPump() override { return *pump; }
  jwtalk::UserConfigManager& GetUserConfig() override { return config; }
  std::string GetSelfUid() const override { return kUid; }
  bool IsMainWindowShown() const override { return false; }
  bool HasMainWindow() const override { return false; }
  void ShowMainWindow(int) override {}
  void OpenWebPage(const std::string&) override {}

  // FeedViewsClient
  contacts::ContactsClient& GetContactsClient() override { return contacts; }
  jwtalk::HeadCtrlClient& GetHeadCtrlClient() override { return *this; }
  jwtalk::FeedShareWindows* ShareWindows() override { return &share_windows; }
  jwbase::SecretString GetAccessToken() const override { return jwbase::SecretString("token"); }
  int OpenTalkToLink(const std::vector<std::string>&) override { return 0; }
  std::string MakeRepostText(const jwtalk::Feed&) override { return {}; }
  void ShowForwardWindow(const jwtalk::Feed&) override {}
  std::shared_ptr<jwapi::RestClient> GetRestClient() override { return nullptr; }
  jwbase::ThreadPool& GetThreadPool() override { return pool; }

  // HeadCtrlClient: every head shows its stand-in.
  jwbase::CachedHeadDownloader& GetHeadDownloader(int size) override {
    std::unique_ptr<jwbase::CachedHeadDownloader>& head = heads_[size];
    if (!head) {
      head = std::make_unique<jwbase::CachedHeadDownloader>(directory_, size);
      head->UseKeeperForTesting(&keeper_);
    }
    return *head;
  }
  std::string MakeTicketRedirectUrl(const std::string& url) override { return url; }

  testing_support::TempDir home;
  jwtalk::UserConfigManager config;
  std::unique_ptr<jwtalk::DataManager> data;
  std::unique_ptr<jwtalk::TalkPump> pump;
  std::unique_ptr<jwtalk::FeedSession> session;
  bench_support::BenchContacts contacts{0, 1, [](int) { return std::string(); }, 1};
  jwbase::ThreadPool pool;
  jwtalk::FeedShareWindows share_windows;  // after the pool: its dialogs go first

 private:
  jwbase::HttpKeeper keeper_{"", 0};
  NoPictures directory_;
  std::map<int, std::unique_ptr<jwbase::CachedHeadDownloader>> heads_;
};

Account& TheAccount() {
  static Account* account = new Account();  // for the process: Qt's statics outlive it
  return *account;
}

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget& widget) : widget_(widget) { widget_.installEventFilter(this); }
  ~PaintCounter() override { widget_.removeEventFilter(this); }
  int count() const { return count_; }

 protected:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    count_ += event->type() == QEvent::Paint ? 1 : 0;
    return false;
  }

 private:
  QWidget& widget_;
  int count_ = 0;
};

// Paints the shown widget now, the way the screen gets it: through its window's backing store.
// (QWidget::render into an image first walks every descendant for pending move and resize
// events, a cost that grows with the items in the list and that a screen paint does not have.)
// Answers whether the widget was painted.
[[nodiscard]] bool Paint(QWidget& widget) {
  const PaintCounter painted(widget);
  widget.repaint();
  return painted.count() > 0;
}

// Runs the event loop a turn at a time until `done`; answers its longest turn.
bench_support::LongestTurn TurnUntil(const std::function<bool()>& done) {
  bench_support::LongestTurn longest;
  const Clock::time_point give_up = Clock::now() + std::chrono::seconds(30);
  while (!done() && Clock::now() < give_up) {
    longest.Add(bench_support::TimedTurn());
  }
  return longest;
}

bool LaidOut(const jwtalk::FeedList& list, size_t count) {
  const std::vector<jwtalk::FeedCtrlBase*> items = list.Items();
  if (items.size() < count) {
    return false;
  }
  for (size_t i = 0; i < count; ++i) {
    if (items[i]->sizeHint().height() <= 0 || items[i]->height() != items[i]->sizeHint().height()) {
      return false;
    }
  }
  return true;
}

// ShowMode(0) on a new list until the first paint with the first 6 items laid out.
void BM_OpenToFirstPaint(benchmark::State& state) {
  Account& account = TheAccount();
  for (auto _ : state) {
    auto list = std::make_unique<jwtalk::FeedList>(account.session.get());
    list->resize(kListWidth, kListHeight);
    list->show();
    list->ShowMode(jwtalk::FeedList::kAllStories);
    // Until the window is on screen too: the backing store paints only an exposed window.
    (void)TurnUntil([&] { return LaidOut(*list, 6) && list->windowHandle()->isExposed(); });
    const bool painted = Paint(*list);
    state.PauseTiming();
    if (!LaidOut(*list, 6) || !painted) {
      state.SkipWithError("the first 6 items were not laid out and painted");
      break;
    }
    list.reset();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(30);

// Creating one story item and its first layout at the list's width, against Qt's reader of the
// same story's markup at the content's width; the stories of the store in turn, both in one
// loop. Counters: the mean per item of each, and their ratio (at most 3).
void BM_ItemAgainstHtml(benchmark::State& state) {
  Account& account = TheAccount();
  const std::vector<jwtalk::Feed> stories = [&] {
    std::vector<jwtalk::Feed> all = account.AllStories();
    all.resize(std::min<size_t>(all.size(), 200));
    for (jwtalk::Feed& story : all) {
      account.session->GetTemplates()->RefreshHtmlTemplate(story);
    }
    return all;
  }();
  std::vector<QString> markup;
  for (jwtalk::Feed story : stories) {
    std::string text;
    (void)story.Render(text, "CONTENT");  // the markup the item's content table reads
    markup.push_back(QString::fromStdString(text));
  }
  QWidget parent;
  parent.resize(kListWidth, kListHeight);
  parent.show();
  double item_ms = 0;
  double html_ms = 0;
  int content_width = kListWidth;
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    for (const jwtalk::Feed& story : stories) {
      jwtalk::FeedCtrl item(story, account.session.get(), &parent);
      item.resize(kListWidth, 1);
      benchmark::DoNotOptimize(item.sizeHint());
      content_width = item.content().width();
    }
    item_ms += Ms(Clock::now() - start);
    start = Clock::now();
    for (const QString& text : markup) {
      QTextDocument doc;
      doc.setTextWidth(content_width);
      doc.setHtml(text);
      benchmark::DoNotOptimize(doc.size());
    }
    html_ms += Ms(Clock::now() - start);
  }
  const double items = static_cast<double>(state.iterations() * stories.size());
  state.counters["item_ms"] = item_ms / items;
  state.counters["html_ms"] = html_ms / items;
  state.counters["ratio"] = html_ms > 0 ? item_ms / html_ms : 0;
}
BENCHMARK(BM_ItemAgainstHtml)->Unit(benchmark::kMillisecond)->Iterations(5);

// PageDown until the list is near its end and fills again, then until the next 10 items are in
// and painted. Counters: the longest event-loop turn of the steps, wall clock and CPU time.
void BM_PageDownNearTheEnd(benchmark::State& state) {
  Account& account = TheAccount();
  jwtalk::FeedList list(account.session.get());
  list.resize(kListWidth, kListHeight);
  list.show();
  list.ShowMode(jwtalk::FeedList::kAllStories);
  (void)TurnUntil([&] { return list.idle(); });
  bench_support::LongestTurn longest;
  for (auto _ : state) {
    const int before = list.GetCount();
    if (before + 10 > kStories) {
      state.SkipWithError("the store has run out of stories");
      break;
    }
    // PageDown presses until one brings the list near its end.
    Clock::time_point start = Clock::now();
    for (int presses = 0; presses < 50 && !list.filling(); ++presses) {
      start = Clock::now();
      QKeyEvent key(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
      QCoreApplication::sendEvent(&list, &key);
      if (!list.filling()) {
        QCoreApplication::processEvents();
      }
    }
    longest.Add(TurnUntil([&] { return list.GetCount() >= before + 10; }));
    if (!Paint(list)) {
      state.SkipWithError("the list was not painted");
      break;
    }
    state.SetIterationTime(Ms(Clock::now() - start) / 1000.0);
    state.PauseTiming();
    (void)TurnUntil([&] { return list.idle(); });
    state.ResumeTiming();
  }
  state.counters["longest_turn_ms"] = longest.wall_ms;
  state.counters["longest_turn_cpu_ms"] = longest.cpu_ms;
}
BENCHMARK(BM_PageDownNearTheEnd)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(40);

// The list's 10 s refresh at rest: the store's query for the mode answers only items shown
// (here: none starred), against the same query on the encrypted store opened anew, as each
// refresh ran before the store was kept open. Counters: the mean of each in ms.
void BM_RefreshAtRest(benchmark::State& state) {
  Account& account = TheAccount();
  jwtalk::FeedList list(account.session.get());
  list.resize(kListWidth, kListHeight);
  list.show();
  list.ShowMode(jwtalk::FeedList::kStarred);
  (void)TurnUntil([&] { return list.idle(); });
  double refresh_ms = 0;
  double reopen_ms = 0;
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    list.RunRefreshForTesting();
    refresh_ms += Ms(Clock::now() - start);
    state.PauseTiming();
    start = Clock::now();
    {
      // The same query on a connection of its own: its page cache starts empty, so every
      // page the query reads is read and decrypted again.
      const std::unique_ptr<SQLite::Database> db = account.data->OpenFeedDb();
      SQLite::Statement query(*db, std::string("SELECT ") + jwtalk::kFeedListColumns +
                                       " FROM feed " + jwtalk::StarredFeedsCondition());
      while (query.executeStep()) {
      }
    }
    reopen_ms += Ms(Clock::now() - start);
    state.ResumeTiming();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["refresh_ms"] = refresh_ms / n;
  state.counters["reopen_ms"] = reopen_ms / n;
}
BENCHMARK(BM_RefreshAtRest)->Unit(benchmark::kMillisecond)->Iterations(20);

long ResidentKb() {
  std::ifstream statm("/proc/self/statm");
  long size = 0;
  long resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// A page step of the scroll bar and its paint with all 2,000 stories in the list.
void BM_PageStepThroughAll(benchmark::State& state) {
  Account& account = TheAccount();
  jwtalk::FeedList list(account.session.get());
  list.resize(kListWidth, kListHeight);
  list.show();
  std::vector<jwtalk::Feed> all = account.AllStories();
  QCoreApplication::processEvents();
  // The store's set-up freed more than the items take: without handing that back first, the
  // items would fill it and the resident size would hardly grow.
  malloc_trim(0);
  const long before = ResidentKb();
  list.AddFeedsd2(all, static_cast<int>(all.size()));
  (void)TurnUntil([&] { return LaidOut(list, all.size()); });
  const long after = ResidentKb();
  if (list.GetCount() != kStories) {
    state.SkipWithError("not every story went into the list");
    return;
  }
  QScrollBar& bar = list.scroll_bar();
  for (auto _ : state) {
    const int next = bar.value() + bar.pageStep();
    bar.setValue(next > bar.maximum() ? 0 : next);
    if (!Paint(list)) {
      state.SkipWithError("the list was not painted");
      break;
    }
  }
  state.counters["items"] = list.GetCount();
  state.counters["rss_mb_per_1000"] = (after - before) / 1024.0 / (kStories / 1000.0);
}
BENCHMARK(BM_PageStepThroughAll)->Unit(benchmark::kMillisecond);

}  // namespace
