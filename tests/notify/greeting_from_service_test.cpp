// The greeting the local service pushes after sign-on, end to end: its chat half sends the
// reminder from the feed domain, the talk thread reads it, the feed session opens exactly one
// greeting window titled by the hour, and the real browser host draws the service's page in it
// (a picture for a person to look at). A second sign-on that nobody listens to on the UI side
// frees its reminder.

#include "builtin_skin_screens.h"
#include "config/config_impl.h"
#include "config/user_config_manager.h"
#include "local_service_web.h"
#include "net/message_queue.h"
#include "net/ssl_adapter.h"
#include "net/status.h"
#include "net/xmpp_client_settings.h"
#include "notify/notify_task.h"
#include "notify/reminder_wnd.h"
#include "social/feed_session.h"
#include "social/feed_session_host.h"
#include "storage/data_manager.h"
#include "support/local_service.h"
#include "support/qt_widget_app.h"
#include "support/screenshot.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "talk/pump_payloads.h"
#include "talk/talk_message_id.h"
#include "talk/talk_pump.h"
#include "talk/xmpp_names.h"

#include <QColor>
#include <QImage>
#include <QScreen>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#ifdef ZARN_BUILD_BIN_DIR

namespace jwtalk {
namespace {

using namespace std::chrono_literals;
using testing_support::LocalService;

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 30s) {
  return testing_support::WaitUntilProcessingEvents(done, limit);
}

std::unique_ptr<TalkPump> SignOn(const LocalService& service, const std::string& resource) {
  auto pump = std::make_unique<TalkPump>([](const std::string& host) {
    return host == "127.0.0.1" ? std::vector<std::string>{host} : std::vector<std::string>{};
  });
  pump->AddExtension(std::make_unique<NotifyTalkExtension>());
  net::XmppClientSettings login;
  login.set_user(LocalService::kDemoNode);
  login.set_pass(net::CryptString(LocalService::kDemoPassword));
  login.set_host(service.Setting("chat_domain"));
  login.set_resource(resource);
  login.set_server(net::SocketAddress("127.0.0.1", service.xmpp_plain_port()));
  pump->Login(login);
  return pump;
}

// Announces the pump's account available, as the client does once it is online: the service
// greets a session at its first presence.
void Announce(TalkPump& pump) {
  net::Status status;
  status.available = true;
  status.show = net::Status::kShowOnline;
  pump.PostToTalkThread(MSG_PRESENCE_OUT,
                        std::make_unique<net::TypedMessageData<net::Status>>(status));
}

// The feed session of the signed-on demo account; its greeting windows are real ones whose page
// the real browser host draws.
class GreetingHost final : public FeedSessionHost, public ReminderClient {
 public:
  explicit GreetingHost(TalkPump& pump) : pump_(pump) {
    (void)config_.SetUser(LocalService::kDemoNode);
    data_ = std::make_unique<DataManager>(std::string(LocalService::kDemoNode) + "@chat.localhost");
    data_->Load();
  }
  ~GreetingHost() override { config_.Reset(/*save=*/false); }

  DataManager& GetDataManager() override { return *data_; }
  TalkPump& GetTalkPump() override { return pump_; }
  UserConfigManager& GetUserConfig() override { return config_; }
  std::string GetSelfUid() const override { return LocalService::kDemoNode; }
  bool IsMainWindowShown() const override { return false; }
  bool HasMainWindow() const override { return false; }
  void ShowMainWindow(int) override {}
  void OpenWebPage(const std::string&) override {}
  std::unique_ptr<ReminderWindow> CreateReminderWnd(FeedSession&,
                                                    std::unique_ptr<Reminder> reminder) override {
    ++made;
    auto window = std::make_unique<ReminderWnd>(*this, std::move(reminder));
    window->SetBrowserHostForTesting(ZARN_BUILD_BIN_DIR "/qxbrowser");
    shown = window.get();
    return window;
  }
  // ReminderClient
  std::string MakeTicketRedirectUrl(const std::string& url) override { return url; }
  std::string GetSelfDisplayName() override { return "Demo User"; }

  int made = 0;
  ReminderWnd* shown = nullptr;  // owned by the session

 private:
  TalkPump& pump_;
  UserConfigManager config_;
  std::unique_ptr<DataManager> data_;
};

TEST(GreetingFromService, ThePushedGreetingOpensOneWindowWithTheServicesPage) {
  if (!testing_support::InScreenChild()) {
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb({}));
    return;
  }
  notify_test::LoadBuiltInSkin();
  notify_test::RelaxSanitizerForBrowserHost();

  testing_support::TempDir dir;
  LocalService service(dir.path() / "service", {.peers = false, .greeting = true});
  ASSERT_TRUE(service.Start()) << service.ReadOutput();
  const kerv::ScopedLocalServiceSettings settings(service);
  SetXmppServiceSettings(XmppServiceSettings());
  net::SSLAdapter::SetExtraCaFile(service.ca_cert().string());
  setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  std::filesystem::create_directories(dir / "data" / "Zarn");
  std::filesystem::create_directories(dir / "config");
  jwbase::AppConfig().SetValue("run.config-dir", (dir / "config").string());

  // A sign-on whose pump nobody on this side listens to: its greeting is freed, not leaked
  // (the leak check at the end of this process would see it).
  std::unique_ptr<TalkPump> unheard = SignOn(service, "other");
  ASSERT_TRUE(WaitFor([&] { return unheard->GetState() == PUMP_ONLINE; }));
  Announce(*unheard);

  std::unique_ptr<TalkPump> pump = SignOn(service, "pc");
  GreetingHost host(*pump);
  FeedSession session(&host);
  ASSERT_TRUE(session.Start());
  ASSERT_TRUE(WaitFor([&] { return pump->GetState() == PUMP_ONLINE; }));
  Announce(*pump);
  ASSERT_TRUE(WaitFor([&] { return host.made > 0; })) << "the service's greeting came";
  (void)WaitFor([] { return false; }, 1500ms);
  EXPECT_EQ(host.made, 1) << "one greeting, one window";
  ASSERT_NE(host.shown, nullptr);

  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const QString title = host.shown->GetTitleText();
  EXPECT_TRUE(title == QString::fromStdString(GreetingForHour(local.tm_hour, "Demo User")) ||
              title ==
                  QString::fromStdString(GreetingForHour((local.tm_hour + 1) % 24, "Demo User")))
      << title.toStdString();

  ASSERT_TRUE(WaitFor([&] { return host.shown->IsPageShown(); }, 60s))
      << "the browser host did not load the service's page";
  const auto page_drawn = [&] {
    const QPoint middle = host.shown->mapToGlobal(host.shown->rect().center());
    const QImage pixel =
        host.shown->screen()->grabWindow(0, middle.x(), middle.y(), 1, 1).toImage();
    return !pixel.isNull() && pixel.pixelColor(0, 0) != QColor(Qt::white) &&
           pixel.pixelColor(0, 0) != QColor(Qt::black);
  };
  ASSERT_TRUE(WaitFor(page_drawn)) << "the browser host did not draw the page";
  (void)WaitFor([] { return false; }, 500ms);
  const QRect frame = host.shown->frameGeometry();
  ASSERT_TRUE(testing_support::SavePng(
      host.shown->screen()
          ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
          .toImage(),
      "notification_greeting"));
  host.shown->Close();
  net::SSLAdapter::SetExtraCaFile({});
}

}  // namespace
}  // namespace jwtalk

#endif  // ZARN_BUILD_BIN_DIR
