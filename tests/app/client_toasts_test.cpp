// The toasts of the real Client, made through the program's own factories and signed on to the
// local service: a story toast on view when the account logs out, switches or quits; a friend's
// message without a chat window; and the quiet-mode summary that sign-on and the user's settings
// arm, whose balloon opens the main window's first page.

#include "app/chat_session_adapter.h"
#include "app/client.h"
#include "app/feed_session_adapter.h"
#include "app/feed_template_files.h"
#include "app/notify_session_adapter.h"
#include "app_test_support.h"
#include "base/secret_string.h"
#include "chat/chat_window_views.h"
#include "client_test_support.h"
#include "config/config_impl.h"
#include "config/user_config_manager.h"
#include "local_service_client.h"
#include "notify/notify_host_window.h"
#include "notify/notify_session.h"
#include "social/feed.h"
#include "social/feed_session.h"
#include "storage/data_manager.h"
#include "storage/jid_convert.h"
#include "support/fixtures.h"
#include "support/local_service.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "task_session.h"
#include "ui/ui_clock.h"

#include <QDateTime>
#include <QPointer>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace jwtalk {
namespace {

using namespace std::chrono_literals;
using testing_support::LocalService;

// The tray's side of the instance window: the balloons it was asked to show.
class RecordingInstanceWindow final : public InstanceWindowPort {
 public:
  struct Balloon {
    std::string title;
    std::string text;
    std::function<void()> on_click;
  };
  void ShowTrayIcon() override {}
  void UpdateTitle() override {}
  void BlinkTray() override {}
  void ShowBalloon(const std::string& title, const std::string& text, int /*seconds*/,
                   std::function<void()> on_click) override {
    balloons.push_back({title, text, std::move(on_click)});
  }
  QWidget* Widget() override { return nullptr; }
  void SetMainHotKey(int, bool) override {}
  void SetPromptOpen(bool) override {}
  std::vector<Balloon> balloons;
};

// A Client on the local service as the program makes it: the real chat, feed and notification
// sessions with their toast windows; the main window and the tray record what they are asked.
class ClientToasts : public ::testing::Test {
 protected:
  void StartService(LocalService::Options options) {
    service_ = std::make_unique<LocalService>(dir_.path() / "service", options);
    ASSERT_TRUE(service_->Start()) << "the local service did not start:\n"
                                   << service_->ReadOutput();
    setup_ = std::make_unique<LocalServiceClientSetup>(*service_, dir_.path() / "home", "EN-US",
                                                       appdata::kLangEnUs);
    const auto templates =
        std::filesystem::path(FeedSession::GetTemplateFilePath("x")).parent_path();
    std::filesystem::create_directories(templates);
    ASSERT_EQ(InstallFeedTemplates(testing_support::FixturePath("../../data").string(),
                                   templates.string()),
              3);
    ClientParts parts = LocalServiceClientParts(clock_);
    parts.chat_session = [views = views_](Client& owner) {
      auto chat = std::make_unique<ChatSessionAdapter>(owner, *views);
      views->Attach(&chat->session());
      return chat;
    };
    parts.feed_session = MakeFeedSession;
    parts.notify_session = MakeNotifySession;
    parts.instance_window = [this](Client&) {
      auto window = std::make_unique<RecordingInstanceWindow>();
      tray_ = window.get();
      return window;
    };
    parts.main_window = [this](Client&, int page) {
      main_pages_.push_back(page);
      return std::make_unique<FakeMainWindow>();
    };
    // In the tray from the start: a shown main window would take the summary's place.
    jwbase::AppConfig().SetValue("main.startup-hide-main", true);
    client_ = std::make_unique<Client>(std::move(parts));
    client_->Run(false, false, false, "");  // as the start-up body starts it
  }
  void TearDown() override {
    client_.reset();
    setup_.reset();
  }

  // The demo account's chat log-in, up to its stored stories, which the feed service pushes
  // (the service's chat half only: no web side brings them first).
  void SignOn(size_t stories) {
    ASSERT_TRUE(client_->CheckStart(LocalService::kDemoNode));
    BeforeLogIn();
    LoginInfo login;
    login.name = LocalService::kDemoNode;
    login.jid = UidToJidText(LocalService::kDemoNode);
    login.password = jwbase::SecretString(LocalService::kDemoPassword);
    ASSERT_TRUE(client_->LogIn(login));
    ASSERT_TRUE(clock_->Has(Client::kLoginDelayTimer));
    clock_->Fire(Client::kLoginDelayTimer);
    ASSERT_TRUE(WaitFor([&] { return client_->GetPumpState() == PUMP_ONLINE; }));
    ASSERT_TRUE(WaitFor([&] { return clock_->Has(Client::kFeedQueryTimer); }));
    clock_->Fire(Client::kFeedQueryTimer);
    ASSERT_TRUE(WaitFor([&] { return StoredStories() == stories; })) << StoredStories();
  }
  // Between the account's start and its log-in: its settings exist.
  std::function<void()> BeforeLogIn = [] {};

  [[nodiscard]] size_t StoredStories() const {
    const DataManager* data = client_->GetDataManager();
    const auto db = data != nullptr ? data->OpenFeedDb() : nullptr;
    if (!db) {
      return 0;
    }
    SQLite::Statement query(*db, "SELECT COUNT(*) FROM feed WHERE id > 0");
    return query.executeStep() ? static_cast<size_t>(query.getColumn(0).getInt64()) : 0;
  }
  NotifySession& Notify() {
    return dynamic_cast<NotifySessionAdapter&>(*client_->GetNotifySession()).session();
  }
  // A story toast of a stored story, dated now, on view; its window.
  QPointer<NotifyHostWindow> StoryToastOnView() {
    std::string biz;
    {
      const auto db = client_->GetDataManager()->OpenFeedDb();
      SQLite::Statement query(*db, "SELECT biz FROM feed WHERE id > 0 ORDER BY id DESC");
      if (query.executeStep()) {
        biz = query.getColumn(0).getString();
      }
    }
    EXPECT_FALSE(biz.empty());
    Feed story;
    story.id = 1;
    story.actor = -(LocalService::kDemoUid + 1);
    story.type = 5;
    story.stype = 502;
    story.biz = biz;
    story.content = "<f><title>A story on view</title></f>";
    story.time = static_cast<int32_t>(QDateTime::currentSecsSinceEpoch());
    Notify().OnFeed(story);
    const auto on_view = [&] {
      auto* host = dynamic_cast<NotifyHostWindow*>(Notify().host());
      return host != nullptr && host->current_ctrl() != nullptr && host->isVisible();
    };
    EXPECT_TRUE(WaitFor(on_view)) << "the story's toast shows";
    return dynamic_cast<NotifyHostWindow*>(Notify().host());
  }
  bool WaitClosed() {
    return WaitFor([&] {
      return client_->GetPumpState() == PUMP_CLOSED && client_->GetDataManager() == nullptr;
    });
  }

  testing_support::TempDir dir_;
  std::unique_ptr<LocalService> service_;
  std::unique_ptr<LocalServiceClientSetup> setup_;
  std::shared_ptr<ChatWindowViews> views_ = std::make_shared<ChatWindowViews>();
  std::unique_ptr<Client> client_;
  FakeScheduler* clock_ = nullptr;           // owned by the client
  RecordingInstanceWindow* tray_ = nullptr;  // owned by the client
  std::vector<int> main_pages_;              // the page of each main window made
};

TEST_F(ClientToasts, AStoryToastOnViewSurvivesLoggingOutSwitchingAndQuitting) {
  StartService({.half = LocalService::Half::kChatOnly, .peers = false, .stories = 4});
  for (const char* how : {"log out", "switch account", "quit"}) {
    SCOPED_TRACE(how);
    SignOn(4);
    const QPointer<NotifyHostWindow> toast = StoryToastOnView();
    ASSERT_TRUE(toast);
    if (std::string(how) == "log out") {
      ASSERT_TRUE(client_->Logout());
    } else if (std::string(how) == "switch account") {
      client_->SwitchAccount();
    } else {
      client_->Quit();
    }
    ASSERT_TRUE(WaitClosed());
    EXPECT_TRUE(toast.isNull() || !toast->isVisible()) << "the account's toast went with it";
  }
  client_.reset();  // the quit's end: everything of the program goes
}

TEST_F(ClientToasts, AFriendsMessageWithoutAChatWindowShowsAChatToast) {
  StartService({.half = LocalService::Half::kChatOnly, .peers = false, .stories = 1});
  SignOn(1);
  const net::Jid friend_jid(UidToJidText("-" + std::to_string(LocalService::kDemoUid + 1)));
  ASSERT_TRUE(WaitFor([&] { return client_->GetDataManager()->FindBuddy(friend_jid); }))
      << "the roster names the friend";
  EXPECT_EQ(Notify().chat_host(), nullptr);

  // The friend writes from a client of its own, with its password from the service's data.
  std::string password;
  {
    SQLite::Database db(service_->state() / "data.sqlite3", SQLite::OPEN_READONLY);
    SQLite::Statement query(db, "SELECT password FROM users WHERE uid = ?");
    query.bind(1, LocalService::kDemoUid + 1);
    ASSERT_TRUE(query.executeStep());
    password = query.getColumn(0).getString();
  }
  talk_test::TaskSession alice;
  net::XmppClientSettings login;
  login.set_user(friend_jid.node());
  login.set_pass(net::CryptString(password));
  login.set_host(service_->Setting("chat_domain"));
  login.set_resource("phone");
  login.set_server(net::SocketAddress("127.0.0.1", service_->xmpp_plain_port()));
  ASSERT_TRUE(alice.Login(login, 20s));
  alice.SendXml("<message xmlns='jabber:client' type='chat' to='" +
                UidToJidText(LocalService::kDemoNode) + "'><body>Lunch at noon?</body></message>");

  ASSERT_TRUE(WaitFor([&] { return Notify().chat_host() != nullptr; }))
      << "the message waits in a chat toast";
  auto* toast = dynamic_cast<NotifyHostWindow*>(Notify().chat_host());
  ASSERT_NE(toast, nullptr);
  EXPECT_TRUE(WaitFor([&] { return toast->isVisible() && toast->current_ctrl() != nullptr; }));
  ASSERT_EQ(Notify().chat_queue().size(), 1U);
}

TEST_F(ClientToasts, QuietModeSumsUpTheArrivedStoriesAndItsBalloonOpensTheFirstPage) {
  ui::ManualClock ui_clock;  // the summary's period, by hand
  StartService({.half = LocalService::Half::kChatOnly, .peers = false, .stories = 3});
  BeforeLogIn = [this] {
    ASSERT_TRUE(client_->GetUserConfig().SetUserValue("quiet.enable", std::string("1")));
    ASSERT_TRUE(client_->GetUserConfig().SetUserValue("quiet.interval", std::string("1")));
  };
  SignOn(3);
  EXPECT_TRUE(Notify().IsQuietSummaryArmed()) << "the settings arm the summary";
  client_->GetFeedSession()->Session()->MarkAllNoticesRead();  // only the stories to tell of

  ui_clock.Advance(60000);
  ASSERT_NE(tray_, nullptr);
  ASSERT_EQ(tray_->balloons.size(), 1U);
  EXPECT_EQ(tray_->balloons[0].text, "安静模式提醒：您接收到3条新鲜事");
  ASSERT_TRUE(main_pages_.empty()) << "no main window yet";
  tray_->balloons[0].on_click();
  EXPECT_EQ(main_pages_, std::vector<int>{0}) << "the stories' page";

  // The settings switch it off and on again.
  ASSERT_TRUE(client_->GetUserConfig().SetUserValue("quiet.enable", std::string("0")));
  EXPECT_FALSE(Notify().IsQuietSummaryArmed());
  ASSERT_TRUE(client_->GetUserConfig().SetUserValue("quiet.enable", std::string("1")));
  EXPECT_TRUE(Notify().IsQuietSummaryArmed());

  // The next sign-on of the account finds the settings stored: the sign-on arms it.
  ASSERT_TRUE(client_->Logout());
  ASSERT_TRUE(WaitClosed());
  BeforeLogIn = [] {};
  SignOn(3);
  EXPECT_TRUE(Notify().IsQuietSummaryArmed()) << "sign-on arms the summary";
}

}  // namespace
}  // namespace jwtalk
