// The realtime poll of a feed session on the manual clock: the comment counts of watched stories
// and the notifications after the newest seen, asked of the local service's web half (and, for
// the answers the service never gives, of a scripted server), with the pop-ups and the centre
// the session's host would show.

#include "social/feed_realtime_update.h"

#include "base/async_http_request.h"
#include "base/http_keeper.h"
#include "base/http_req.h"
#include "config/config_impl.h"
#include "feed_session_env.h"
#include "graph_test_support.h"
#include "local_service_web.h"
#include "social/fb_user_config_info.h"
#include "social/feed.h"
#include "social/feed_session.h"
#include "social/fql_request.h"
#include "social/notification_query.h"
#include "storage/data_manager.h"
#include "support/http_test_server.h"
#include "support/local_service.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "talk/talk_pump.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace jwtalk {
namespace {

using namespace std::chrono_literals;
using testing_support::LocalService;

bool WaitFor(const std::function<bool()>& done) {
  return testing_support::WaitUntilProcessingEvents(done, 20s);
}

void Linger() {
  (void)testing_support::WaitUntilProcessingEvents([] { return false; }, 300ms);
}

// A pop-up the host showed: its item; the poll owns it.
class RecordingPopup final : public NotificationPopup {
 public:
  explicit RecordingPopup(NotificationItem item, int* alive)
      : item(std::move(item)), alive_(alive) {
    ++*alive_;
  }
  ~RecordingPopup() override { --*alive_; }
  NotificationItem item;

 private:
  int* alive_;
};

// The signals of the poll, one line each.
class PollLog : public sigslot::has_slots<> {
 public:
  explicit PollLog(FeedRealtimeUpdate& poll) {
    poll.SignalNewComments.connect(this, &PollLog::NewComments);
    poll.SignalCommentCount.connect(this, &PollLog::Count);
    poll.SignalNotificationSuppressed.connect(this, &PollLog::Suppressed);
  }
  std::vector<std::string> Take() { return std::exchange(lines, {}); }
  std::vector<std::string> lines;

 private:
  void NewComments(const std::string& biz, int time) {
    lines.push_back("new " + biz + " " + std::to_string(time));
  }
  void Count(const std::string& biz, int count) {
    lines.push_back("count " + biz + " " + std::to_string(count));
  }
  void Suppressed() { lines.push_back("suppressed"); }
};

using Lines = std::vector<std::string>;

// A feed session whose host makes the real poll, a recording centre and recording pop-ups, on
// a fake scheduler; the user's data and settings in a home of the test's own.
class PollTest : public ::testing::Test, public FeedSessionHost {
 protected:
  PollTest() {
    kerv::EnsureQtApp();
    setenv("HOME", home_.path().c_str(), 1);
    setenv("XDG_DATA_HOME", (home_ / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), 1);
    std::filesystem::create_directories(home_ / "data" / "Zarn");
    std::filesystem::create_directories(home_ / "config");
    jwbase::AppConfig().ClearSettings();
    jwbase::AppConfig().SetValue("run.config-dir", (home_ / "config").string());
    jwbase::AppConfig().SetValue("main.Language", "EN-US");
    (void)config_.SetUser(self_uid_);
    data_ = std::make_unique<DataManager>(self_uid_ + "@chat.localhost");
    data_->Load();
    ResetLastNotificationTime();
  }
  ~PollTest() override {
    session.reset();
    data_.reset();
    config_.Reset(/*save=*/false);
    ResetLastNotificationTime();
  }

  // FeedSessionHost
  DataManager& GetDataManager() override { return *data_; }
  TalkPump& GetTalkPump() override { return pump_; }
  UserConfigManager& GetUserConfig() override { return config_; }
  std::string GetSelfUid() const override { return self_uid_; }
  bool IsMainWindowShown() const override { return false; }
  bool HasMainWindow() const override { return false; }
  void ShowMainWindow(int) override {}
  void OpenWebPage(const std::string& url) override { opened.push_back(url); }
  std::unique_ptr<FeedScheduler> CreateScheduler() override {
    auto owned = std::make_unique<feed_test::FakeScheduler>();
    clock = owned.get();
    return owned;
  }
  std::unique_ptr<NotificationWindow> CreateNotificationWnd(FeedSession&) override {
    auto owned = std::make_unique<feed_test::RecordingNotificationWnd>(&centre_deleted_);
    centre = owned.get();
    return owned;
  }
  std::unique_ptr<FeedRealtimeUpdate> CreateRealtimeUpdate(FeedSession& owner) override {
    return std::make_unique<FeedRealtimeUpdate>(&owner);
  }
  std::unique_ptr<NotificationPopup> ShowNotificationPopup(const NotificationItem& item) override {
    popups.push_back(item);
    return std::make_unique<RecordingPopup>(item, &popups_alive);
  }

  // A new session with its poll running, and the log of the poll's signals.
  void NewSession() {
    log.reset();
    session.reset();
    session = std::make_unique<FeedSession>(this);
    ASSERT_NE(poll(), nullptr);
    log = std::make_unique<PollLog>(*poll());
  }
  FeedRealtimeUpdate* poll() const { return session->GetRealtimeUpdate(); }
  // One poll period on the fake clock.
  void Tick() { clock->Advance(FeedRealtimeUpdate::kIntervalSeconds * 1000); }
  // The poll's time now, as its entries keep it.
  int32_t PollTime() const { return static_cast<int32_t>(clock->EpochMillis() / 1000); }
  // Until no request of the poll runs.
  bool WaitIdle() {
    return WaitFor([this] {
      for (const FeedRealtimeUpdate::WatchEntry& entry : poll()->GetWatched()) {
        if (entry.pendingRequest != nullptr) {
          return false;
        }
      }
      return !poll()->IsPollingNotifications();
    });
  }
  void SetUser(const std::string& key, bool on) {
    ASSERT_TRUE(config_.SetUserValue(key, std::string(on ? "1" : "0")));
  }
  // A story as a feed window shows it: its post at the service is "<actor>_<id>".
  static Feed StoryOf(const std::string& post_id, int replies) {
    Feed feed;
    const size_t cut = post_id.find('_');
    feed.actor = -std::stoll(post_id.substr(0, cut));
    feed.id = std::stoll(post_id.substr(cut + 1));
    feed.type = 5;
    feed.stype = 502;
    feed.biz = post_id + "_502_" + std::to_string(feed.actor);
    feed.replycount = replies;
    return feed;
  }

  std::unique_ptr<FeedSession> session;
  std::unique_ptr<PollLog> log;
  feed_test::FakeScheduler* clock = nullptr;              // owned by the session
  feed_test::RecordingNotificationWnd* centre = nullptr;  // owned by the session
  std::vector<NotificationItem> popups;                   // every pop-up shown, in order
  int popups_alive = 0;
  std::vector<std::string> opened;

 private:
  testing_support::TempDir home_;
  std::string self_uid_ = LocalService::kDemoNode;
  UserConfigManager config_;
  std::unique_ptr<DataManager> data_;
  TalkPump pump_;
  bool centre_deleted_ = false;
};

// The local service's web half, once for the suite.
class PollOnLocalService : public PollTest {
 protected:
  static void SetUpTestSuite() { service_.Start(); }
  static void TearDownTestSuite() { service_.Stop(); }
  void SetUp() override {
    ASSERT_TRUE(service_.Started());
    settings_ = std::make_unique<kerv::ScopedLocalServiceSettings>(*service_);
    token_ = kerv::DemoAccessToken(*service_);
    ASSERT_FALSE(token_.empty());
    kerv::FBUserConfigInfo::Instance().SetAccessToken(token_);
  }
  void TearDown() override {
    session.reset();
    kerv::FBUserConfigInfo::Instance().ClearAccessToken();
  }

  // The FQL questions the service was asked that read notifications, in order.
  static std::vector<Json::Value> NotificationQuestions() {
    std::vector<Json::Value> found;
    for (const Json::Value& request : kerv::WebRequestLog(*service_).Requests("/fql")) {
      if (request["query"]["q"].asString().find("FROM notification") != std::string::npos) {
        found.push_back(request);
      }
    }
    return found;
  }
  // The demo account's notifications as the service answers them now, newest first.
  static std::vector<NotificationItem> AllNotifications() {
    std::optional<std::vector<NotificationItem>> rows;
    (void)FqlRequest::Start(
        MakeFqlUrl(NotificationMultiquery(0), "en_US"),
        [&](FqlRequest&, int, const std::string& body) { rows = ReadNotificationRows(body); });
    EXPECT_TRUE(WaitFor([&] { return rows.has_value(); }));
    return rows.value_or(std::vector<NotificationItem>{});
  }
  // A Graph call of the given verb off the UI thread; its status.
  int GraphCall(const std::string& verb, const std::string& path, const std::string& form = "") {
    return kerv::OffUiThread([&] {
      jwbase::HttpReq request;
      const std::string url =
          service_->web_url() + path + (form.empty() ? "?access_token=" + token_ : std::string());
      request.SetUrl(url.c_str());
      request.SetVerb(verb);
      if (!form.empty()) {
        request.SetHeader("Content-Type", "application/x-www-form-urlencoded");
        request.SetPostData(form + "&access_token=" + token_);
      }
      request.Perform();
      (void)request.ReadResponse();
      return request.GetStatus();
    });
  }
  // The first column of the first row of `sql` in the service's data set; the file is closed
  // again at once, so that the service can write.
  static std::string ReadText(const std::string& sql) {
    SQLite::Database db(service_->state() / "data.sqlite3", SQLite::OPEN_READONLY);
    SQLite::Statement query(db, sql);
    return query.executeStep() ? query.getColumn(0).getString() : std::string();
  }

  static inline kerv::SuiteWebService service_;
  std::unique_ptr<kerv::ScopedLocalServiceSettings> settings_;
  std::string token_;
};

TEST_F(PollOnLocalService, AWatchedStoryIsToldOfEachChangeOfItsCommentCountEitherWay) {
  // A story of the data set whose post id is its actor's: as the feed service names it.
  const std::string post = ReadText(
      "SELECT post_id FROM stories WHERE post_id LIKE actor || '_%' AND type = 5 "
      "ORDER BY created_time DESC LIMIT 1");
  ASSERT_FALSE(post.empty());
  const int before =
      std::stoi(ReadText("SELECT COUNT(*) FROM comments WHERE post_id = '" + post + "'"));
  NewSession();
  const Feed story = StoryOf(post, before);
  poll()->Watch(story);
  ASSERT_EQ(poll()->GetWatched().size(), 1U);
  EXPECT_EQ(poll()->GetWatched()[0].postId, post);

  Tick();  // the same count: nothing
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(log->Take(), Lines{});
  const auto asked = kerv::WebRequestLog(*service_).Requests("/fql");
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.back()["query"]["q"].asString(),
            "SELECT comment_info FROM stream WHERE post_id = '" + post + "'");

  ASSERT_EQ(GraphCall("POST", post + "/comments", "message=one"), 200);
  ASSERT_EQ(GraphCall("POST", post + "/comments", "message=two"), 200);
  Tick();
  const int32_t asked_at = PollTime();
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(log->Take(), (Lines{"new " + story.biz + " " + std::to_string(asked_at),
                                "count " + story.biz + " " + std::to_string(before + 2)}))
      << "the time is when that poll started";

  Tick();  // unchanged again
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(log->Take(), Lines{});

  const std::string mine =
      ReadText("SELECT comment_id FROM comments WHERE post_id = '" + post +
               "' AND fromid = " + std::to_string(LocalService::kDemoUid) + " ORDER BY time DESC");
  ASSERT_EQ(GraphCall("DELETE", mine), 200);
  Tick();
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(log->Take(), (Lines{"new " + story.biz + " " + std::to_string(PollTime()),
                                "count " + story.biz + " " + std::to_string(before + 1)}))
      << "a smaller count is a change too";
}

TEST_F(PollOnLocalService, NewNotificationsPopUpInOrderOrOnlyReachTheCentreWhenSuppressed) {
  const std::vector<NotificationItem> all = AllNotifications();
  ASSERT_GE(all.size(), 4U);
  const std::vector<NotificationItem> newer(all.begin(), all.begin() + 3);
  const struct {
    const char* setting;  // switched on; none: both off
    bool popups;
  } cases[] = {{nullptr, true}, {"quiet.enable", false}, {"notify.block-im-friend-notify", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting != nullptr ? c.setting : "both off");
    SetUser("quiet.enable", false);
    SetUser("notify.block-im-friend-notify", false);
    if (c.setting != nullptr) {
      SetUser(c.setting, true);
    }
    popups.clear();
    NewSession();
    session->CreateNotificationWnd();
    ASSERT_NE(centre, nullptr);
    ResetLastNotificationTime();
    NoteNotificationTime(all[3].updated);  // as if the centre had seen the older ones

    Tick();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(centre->rows, newer) << "every new row reaches the centre, in reply order";
    EXPECT_EQ(LastNotificationTime(), static_cast<uint32_t>(all[0].updated));
    if (c.popups) {
      EXPECT_EQ(popups, newer) << "one pop-up per row, in order";
      EXPECT_EQ(log->Take(), Lines{});
    } else {
      EXPECT_TRUE(popups.empty());
      EXPECT_EQ(log->Take(), Lines{"suppressed"}) << "once for the reply";
    }

    // The next poll asks after the newest: nothing comes twice.
    Tick();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(centre->rows.size(), 3U);
    EXPECT_EQ(popups.size(), c.popups ? 3U : 0U);
    EXPECT_NE(NotificationQuestions().back()["query"]["q"].asString().find(
                  "AND updated_time > " + std::to_string(all[0].updated)),
              std::string::npos);
    EXPECT_EQ(popups_alive, c.popups ? 3 : 0);
    session.reset();
    EXPECT_EQ(popups_alive, 0) << "the pop-ups close with the session";
  }
}

TEST_F(PollOnLocalService, TheNotificationPollWaitsForAMarkAndALanguageAndNamesTheLocale) {
  NewSession();
  const size_t before = NotificationQuestions().size();
  Tick();  // no mark yet: dormant
  Linger();
  EXPECT_EQ(NotificationQuestions().size(), before);

  const struct {
    const char* language;
    const char* locale;  // null: no request
  } cases[] = {{"", nullptr}, {"ZH-TW", "zh_TW"}, {"ZH-CN", "zh_CN"}, {"FR-FR", ""}};
  NoteNotificationTime(1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    jwbase::AppConfig().SetValue("main.Language", std::string(c.language));
    const size_t asked = NotificationQuestions().size();
    Tick();
    ASSERT_TRUE(WaitIdle());
    Linger();
    const std::vector<Json::Value> now = NotificationQuestions();
    if (c.locale == nullptr) {
      EXPECT_EQ(now.size(), asked);
    } else {
      ASSERT_EQ(now.size(), asked + 1);
      EXPECT_EQ(now.back()["query"]["locale"].asString(), c.locale);
    }
  }
}

TEST_F(PollOnLocalService, AStartingSessionStartsTheMarkOfItsAccountFromNothing) {
  NoteNotificationTime(1900000000);  // the previous account's newest
  NewSession();
  ASSERT_TRUE(session->Start());
  EXPECT_EQ(LastNotificationTime(), 0U);
  ASSERT_NE(centre, nullptr);
  EXPECT_EQ(centre->queries, 1) << "the centre asks for all of this account's notifications";
  const size_t before = NotificationQuestions().size();
  Tick();
  Linger();
  EXPECT_EQ(NotificationQuestions().size(), before) << "until the centre has seen one";
}

// A service whose every FQL answer takes 25 seconds.
class PollOnASlowService : public PollTest {
 protected:
  void SetUp() override {
    service_ = std::make_unique<LocalService>(
        dir_.path() / "service",
        LocalService::Options{
            .half = LocalService::Half::kWebOnly, .peers = false, .slow_fql_seconds = 25});
    ASSERT_TRUE(service_->Start()) << service_->ReadOutput();
    settings_ = std::make_unique<kerv::ScopedLocalServiceSettings>(*service_);
    const std::string token = kerv::DemoAccessToken(*service_);
    ASSERT_FALSE(token.empty());
    kerv::FBUserConfigInfo::Instance().SetAccessToken(token);
  }
  void TearDown() override {
    session.reset();
    kerv::FBUserConfigInfo::Instance().ClearAccessToken();
  }
  testing_support::TempDir dir_;
  std::unique_ptr<LocalService> service_;
  std::unique_ptr<kerv::ScopedLocalServiceSettings> settings_;
};

TEST_F(PollOnASlowService, AReplyThatTakesLongGetsNoSecondQuestion) {
  NewSession();
  NoteNotificationTime(1);
  const int live = jwbase::AsyncHttpRequest::LiveCountForTesting();
  const auto asked = [this] { return kerv::WebRequestLog(*service_).Requests("/fql").size(); };

  for (int tick = 0; tick < 3; ++tick) {
    Tick();  // 30 s of polls while the answer is on its way
    Linger();
  }
  ASSERT_TRUE(WaitFor([&] { return asked() > 0; }));
  Linger();
  EXPECT_EQ(asked(), 1U);
  EXPECT_TRUE(poll()->IsPollingNotifications());
  EXPECT_EQ(jwbase::AsyncHttpRequest::LiveCountForTesting(), live + 1);

  session.reset();  // the running question is dropped with the poll
  EXPECT_TRUE(WaitFor([&] { return jwbase::AsyncHttpRequest::LiveCountForTesting() == live; }));
}

// A scripted server as the Graph endpoint, for answers the local service never gives.
class PollOnScriptedServer : public PollTest {
 protected:
  void SetUp() override {
    saved_ = jwbase::GetServiceSettings();
    jwbase::ServiceSettings settings = saved_;
    settings.graph_api = server.Url("/");
    jwbase::SetServiceSettings(settings);
    kerv::ResetGraphSettings();
    kerv::FBUserConfigInfo::Instance().SetAccessToken("SECRET-TOKEN");
    server.Handle("/fql", [this](const testing_support::HttpTestRequest&) {
      const std::lock_guard guard(lock_);
      return answer;
    });
  }
  void TearDown() override {
    session.reset();
    kerv::FBUserConfigInfo::Instance().ClearAccessToken();
    jwbase::SetServiceSettings(saved_);
    kerv::ResetGraphSettings();
  }
  void Answer(testing_support::HttpTestResponse response) {
    const std::lock_guard guard(lock_);
    answer = std::move(response);
  }
  static testing_support::HttpTestResponse Count(int count) {
    return {.body =
                R"({"data":[{"comment_info":{"comment_count":)" + std::to_string(count) + "}}]}"};
  }

 private:
  std::mutex lock_;
  testing_support::HttpTestResponse answer;  // guarded by lock_
  jwbase::ServiceSettings saved_;

 protected:
  // Last: it stops, and its handler with it, before the answer the handler copies goes.
  testing_support::HttpTestServer server;
};

TEST_F(PollOnScriptedServer, RepliesThatHoldNoNewCountChangeNothingAndTheNextTickAsksAgain) {
  NewSession();
  const Feed story = StoryOf("7_1", 3);
  poll()->Watch(story);
  const testing_support::HttpTestResponse replies[] = {
      Count(-1),
      {.body = "not json"},
      {.body = R"({"data":[]})"},
      {.body = R"({"data":[{"comment_info":{}}]})"},
      {.body = R"({"data":[{"comment_info":{"comment_count":"5"}}]})"},
      {.body = R"({"error":{"message":"bad","code":190}})"},
      {.status = 500, .body = R"({"data":[{"comment_info":{"comment_count":5}}]})"},
  };
  int asked = 0;
  for (const auto& reply : replies) {
    SCOPED_TRACE(reply.body);
    Answer(reply);
    Tick();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(server.request_count("/fql"), ++asked);
    EXPECT_EQ(log->Take(), Lines{});
    EXPECT_EQ(poll()->GetWatched()[0].commentCount, 3);
  }
  Answer(Count(4));
  Tick();
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(log->Take().size(), 2U) << "a real change still comes through";
  EXPECT_TRUE(server.LastRequest("/fql")->target.ends_with("&access_token=SECRET-TOKEN"));
}

TEST_F(PollOnScriptedServer, ARunningRequestSkipsTheTickAndALateReplyOfAnUnwatchedStoryIsIgnored) {
  NewSession();
  const Feed story = StoryOf("7_1", 3);
  poll()->Watch(story);
  testing_support::HttpTestResponse slow = Count(9);
  slow.delay = 1500ms;
  Answer(slow);
  Tick();
  const int32_t started = PollTime();
  ASSERT_NE(poll()->GetWatched()[0].pendingRequest, nullptr);
  Tick();  // still running: no second request, and the entry keeps its time
  EXPECT_EQ(poll()->GetWatched()[0].lastPollTime, started);
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(server.request_count("/fql"), 1);
  EXPECT_EQ(log->Take(), (Lines{"new " + story.biz + " " + std::to_string(started),
                                "count " + story.biz + " 9"}));

  // Unwatched while its answer is on the way: the answer finds nobody.
  slow.body = Count(12).body;
  Answer(slow);
  Tick();
  ASSERT_TRUE(WaitFor([&] { return server.request_count("/fql") == 2; }));
  poll()->Unwatch(story.biz);
  EXPECT_TRUE(poll()->GetWatched().empty());
  (void)testing_support::WaitUntilProcessingEvents([] { return false; }, 2500ms);
  EXPECT_EQ(log->Take(), Lines{});

  // Two entries of one story: an unknown key changes nothing, the story's removes the first.
  Feed other = StoryOf("7_2", 1);
  poll()->Watch(story);
  poll()->Watch(other);
  poll()->Watch(story);
  poll()->Unwatch("nothing");
  EXPECT_EQ(poll()->GetWatched().size(), 3U);
  poll()->Unwatch(story.biz);
  ASSERT_EQ(poll()->GetWatched().size(), 2U);
  EXPECT_EQ(poll()->GetWatched()[0].biz, other.biz);
  EXPECT_EQ(poll()->GetWatched()[1].biz, story.biz);
}

TEST_F(PollOnScriptedServer, AnAnswerThatMayBeCachedIsNeitherCachedNorTakenFromTheCache) {
  testing_support::TempDir cache;
  jwbase::SetupHttpKeeper((cache / "http").string(), 1 << 20, /*lazy=*/false);
  testing_support::HttpTestResponse cacheable = Count(3);
  cacheable.headers = {{"Cache-Control", "public, max-age=600"}};
  server.Serve("/picture", cacheable);

  // The same answer of another address goes to the disk cache, so this one could.
  struct Plain final : jwbase::AsyncHttpRequest {
    void OnComplete(int, const std::string&, int) override { done = true; }
    bool done = false;
  } plain;
  plain.SetUrl(server.Url("/picture"));
  plain.Start();
  ASSERT_TRUE(WaitFor([&] { return plain.done; }));

  Answer(cacheable);
  NewSession();
  poll()->Watch(StoryOf("7_1", 3));
  for (int tick = 0; tick < 2; ++tick) {
    Tick();
    ASSERT_TRUE(WaitIdle());
  }
  EXPECT_EQ(server.request_count("/fql"), 2) << "each poll reached the server";
  bool cached_picture = false;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(cache / "http")) {
    if (!entry.is_regular_file()) {
      continue;
    }
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(text.find("SECRET-TOKEN"), std::string::npos) << entry.path();
    cached_picture = cached_picture || text.find("/picture") != std::string::npos;
  }
  EXPECT_TRUE(cached_picture) << "the disk cache is in use";
}

}  // namespace
}  // namespace jwtalk
