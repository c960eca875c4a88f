// The settings window as the program makes it, over the real Client: it opens once, without
// owner, and goes when closed; the proxy typed on its network page before log-in carries the
// log-in through an HTTPS proxy with authentication, the password only in the keyring; quiet
// mode stops the friend-online toast and its sound; a customised hot key is grabbed and shows
// the main window; "Press Enter" reaches the open chat windows; the task-bar option takes
// effect with the next main window.

#include "app/chat_session_adapter.h"
#include "app/client.h"
#include "app/instance_window.h"
#include "app/main_window_link.h"
#include "app/xmpp_login_settings.h"
#include "app_test_support.h"
#include "chat/chat_session.h"
#include "chat/chat_window.h"
#include "chat/chat_window_views.h"
#include "chat/conversation.h"
#include "client_test_support.h"
#include "config/config_impl.h"
#include "config/user_config_manager.h"
#include "ctrls/switch_ctrl.h"
#include "mainwnd/basic_config_panel.h"
#include "mainwnd/config_window.h"
#include "mainwnd/network_panel.h"
#include "mainwnd/notify_config_panel.h"
#include "mainwnd/sound_and_hot_keys_config_panel.h"
#include "net/ssl_adapter.h"
#include "platform/global_hot_keys.h"
#include "signed_on_client_test.h"
#include "storage/chat_domains.h"
#include "storage/common_accounts.h"
#include "storage/user_account_store.h"
#include "support/fixtures.h"
#include "support/prosody_server.h"
#include "support/screenshot.h"
#include "support/secret_service.h"
#include "support/temp_dir.h"
#include "support/test_ca.h"
#include "support/tinyproxy_server.h"
#include "support/wait_until.h"
#include "support/x11_window_state.h"
#include "talk_test_support.h"
#include "ui/key_codes.h"

#include <QApplication>
#include <QMenu>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

namespace jwtalk {
namespace {

using namespace std::chrono_literals;

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds deadline = 20s) {
  return testing_support::WaitUntilProcessingEvents(done, deadline);
}

// The settings window on the screen, or null.
ConfigWindow* OpenSettingsWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* window = dynamic_cast<ConfigWindow*>(widget);
        window != nullptr && window->isVisible()) {
      return window;
    }
  }
  return nullptr;
}

void Choose(ctrls::Switch& choice, int index) {
  const QPoint at = choice.CaseRect(index).center();
  QTest::mousePress(&choice, Qt::LeftButton, {}, at);
  QTest::mouseRelease(&choice, Qt::LeftButton, {}, at);
}

// An offline Client with the program's windows, in fresh folders; the main window only
// records.
class ClientSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseFreshFolders(dir_.path());
    jwbase::AppConfig().SetValue("run.config-file", (dir_ / "mainsys.conf").string());
    GetUserAccountStore().CreateTable((dir_ / "data").string());
  }
  void TearDown() override { client_.reset(); }

  Client& MakeClient() {
    ClientParts parts;
    AddMainWindow(parts);
    if (!real_main_window_) {
      parts.main_window = [this](Client&, int) {
        auto window = std::make_unique<FakeMainWindow>();
        main_ = window.get();
        return window;
      };
    }
    parts.resolver = [](const std::string& host) {
      return host == "127.0.0.1" ? std::vector<std::string>{host} : std::vector<std::string>{};
    };
    parts.scheduler = [this](QObject*) {
      auto scheduler = std::make_unique<FakeScheduler>();
      clock_ = scheduler.get();
      return scheduler;
    };
    parts.network_present = [] { return true; };
    client_ = std::make_unique<Client>(std::move(parts));
    client_->Start(false, false, "");
    return *client_;
  }

  testing_support::TempDir dir_;
  std::unique_ptr<Client> client_;
  FakeScheduler* clock_ = nullptr;
  FakeMainWindow* main_ = nullptr;
  bool real_main_window_ = false;
};

// The menus offer the window; it opens without owner and not modal, a second request leaves it
// on its page, and its close releases it. Before log-in the network page can be chosen.
TEST_F(ClientSettingsTest, TheWindowOpensOnceWithoutOwnerAndGoesWhenClosed) {
  Client& client = MakeClient();
  QMenu menu;
  client.BuildMainMenu(menu);
  QAction* settings = nullptr;
  for (QAction* action : menu.actions()) {
    if (action->text() == QStringLiteral("Settings")) settings = action;
  }
  ASSERT_NE(settings, nullptr);
  settings->trigger();
  ConfigWindow* window = OpenSettingsWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->parentWidget(), nullptr);
  EXPECT_FALSE(window->isModal());
  EXPECT_EQ(window->current(), ConfigWindow::kGeneralPage);
  client.ShowConfigWindow(ConfigWindow::kNetworkPage);
  EXPECT_EQ(OpenSettingsWindow(), window);
  EXPECT_EQ(window->current(), ConfigWindow::kGeneralPage) << "the open one stays on its page";

  window->buttons().button(ConfigWindow::kNetworkPage).click();
  EXPECT_EQ(window->current(), ConfigWindow::kNetworkPage);
  window->cancel().click();
  ASSERT_TRUE(WaitFor([&] { return !client.HasConfigWindow(); }));
  EXPECT_EQ(OpenSettingsWindow(), nullptr);
  client.ShowConfigWindow(ConfigWindow::kNetworkPage);
  ASSERT_NE(OpenSettingsWindow(), nullptr);
  EXPECT_EQ(OpenSettingsWindow()->current(), ConfigWindow::kNetworkPage);
}

// A port that is no number is stored as typed, and the log-in then goes without a proxy.
TEST_F(ClientSettingsTest, APortThatIsNoNumberMeansNoProxy) {
  Client& client = MakeClient();
  client.ShowConfigWindow(ConfigWindow::kNetworkPage);
  ConfigWindow* window = OpenSettingsWindow();
  ASSERT_NE(window, nullptr);
  auto* network = dynamic_cast<NetworkPanel*>(window->page(ConfigWindow::kNetworkPage));
  ASSERT_NE(network, nullptr);
  Choose(network->type(), 1);
  QTest::keyClicks(&network->host(), "127.0.0.1");
  QTest::keyClicks(&network->port(), "abc");
  window->ok().click();
  EXPECT_EQ(jwbase::AppConfig().GetString("proxy.port"), "abc");
  LoginInfo login;
  login.name = "ann";
  EXPECT_EQ(BuildXmppLoginSettings(login, jwbase::AppConfig()).proxy(), net::PROXY_NONE);
}

// What the user types on the network page before the first log-in carries that log-in through
// an HTTPS proxy with Basic authentication. The settings file keeps the keyring's reference in
// place of the password, which reaches neither the file nor the log.
TEST_F(ClientSettingsTest, TheProxyOfTheNetworkPageCarriesTheNextLogIn) {
  ASSERT_TRUE(testing_support::PrivateSecretService::Available())
      << "dbus-daemon or gnome-keyring-daemon is not installed";
  testing_support::PrivateSecretService keyring(dir_ / "keyring");
  ASSERT_TRUE(keyring.running());
  ASSERT_TRUE(testing_support::ProsodyServer::Available()) << "prosody is not installed";
  ASSERT_TRUE(testing_support::Tinyproxy::Available()) << "tinyproxy is not installed";
  testing_support::TestCa ca(dir_.path());
  const auto issued = ca.IssueServerCert(ChatServerDomain());
  testing_support::ProsodyServer prosody(
      dir_ / "prosody",
      testing_support::ProsodyServer::Options{ChatServerDomain(), issued.cert, issued.key});
  constexpr char kAccountPassword[] = "pw-Secret-4711";
  prosody.AddUser("ann", kAccountPassword);
  ASSERT_TRUE(prosody.Start()) << "prosody did not start";
  testing_support::Tinyproxy proxy(dir_.path(), "proxy-user", "proxy-Secret-77");
  ASSERT_TRUE(proxy.Ready());
  net::SSLAdapter::SetExtraCaFile(ca.ca_cert().string());
  jwbase::ConfigImpl& app = jwbase::AppConfig();
  app.SetValue("main.host", ChatServerDomain());
  app.SetValue("main.server", "127.0.0.1");
  app.SetValue("main.port", prosody.c2s_port());

  Client& client = MakeClient();
  client.ShowConfigWindow(ConfigWindow::kGeneralPage);  // as the log-in panel opens it
  ConfigWindow* window = OpenSettingsWindow();
  ASSERT_NE(window, nullptr);
  window->buttons().button(ConfigWindow::kNetworkPage).click();
  auto* network = dynamic_cast<NetworkPanel*>(window->page(ConfigWindow::kNetworkPage));
  ASSERT_NE(network, nullptr);
  Choose(network->type(), 1);
  QTest::keyClicks(&network->host(), "127.0.0.1");
  QTest::keyClicks(&network->port(), QString::number(proxy.port()));
  network->auth().click();
  QTest::keyClicks(&network->username(), "proxy-user");
  QTest::keyClicks(&network->password(), "proxy-Secret-77");
  QTest::keyClick(&network->password(), Qt::Key_Return);  // Enter acts as OK
  ASSERT_TRUE(WaitFor([&] { return !client.HasConfigWindow(); }));
  app.Save();
  const std::string file = testing_support::ReadFileBytes(dir_ / "mainsys.conf");
  EXPECT_NE(file.find("(in keyring)"), std::string::npos) << file;
  EXPECT_EQ(file.find("proxy-Secret-77"), std::string::npos);

  talk_test::LogCapture log;
  LoginInfo login;
  login.name = "ann";
  login.password = jwbase::SecretString(kAccountPassword);
  ASSERT_TRUE(client.LogIn(login));
  ASSERT_TRUE(clock_->Has(Client::kLoginDelayTimer));
  clock_->Fire(Client::kLoginDelayTimer);
  EXPECT_TRUE(WaitFor([&] { return client.GetPumpState() == PUMP_ONLINE; }));
  EXPECT_NE(proxy.Log().find("CONNECT"), std::string::npos) << proxy.Log();
  EXPECT_FALSE(log.Contains("proxy-Secret-77"));
  client_.reset();
  net::SSLAdapter::SetExtraCaFile({});
}

// "Do not show in the task bar" leaves the main window on the screen as it is; the next start's
// main window has no task-bar entry, also when shown again from the tray.
TEST_F(ClientSettingsTest, NoTaskBarEntryTakesEffectWithTheNextMainWindow) {
  if (!testing_support::InScreenChild()) {
    testing_support::ScreenOptions screen;
    screen.window_manager = true;
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb(screen));
    return;
  }
  constexpr char kSkipTaskBar[] = "_NET_WM_STATE_SKIP_TASKBAR";
  real_main_window_ = true;
  Client& first = MakeClient();
  QWidget* main = first.GetMainWindow()->Widget();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(main, 60000));
  first.ShowConfigWindow(ConfigWindow::kGeneralPage);
  ConfigWindow* window = OpenSettingsWindow();
  ASSERT_NE(window, nullptr);
  auto* general = dynamic_cast<BasicConfigPanel*>(window->page(ConfigWindow::kGeneralPage));
  ASSERT_NE(general, nullptr);
  general->no_task_bar().click();
  window->ok().click();
  EXPECT_TRUE(jwbase::AppConfig().GetBool("main.no-sys-taskbar"));
  EXPECT_FALSE(testing_support::WaitForNetWmState(*main, kSkipTaskBar, true, 500ms))
      << "the window on the screen keeps its entry";

  client_.reset();
  Client& second = MakeClient();
  QWidget* next = second.GetMainWindow()->Widget();
  ASSERT_NE(next, nullptr);
  // Qt writes the state onto the window before it maps it: only an exposed window is one the
  // window manager has taken in, and so one whose state it drops when the window is hidden.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(next, 60000));
  EXPECT_TRUE(testing_support::WaitForNetWmState(*next, kSkipTaskBar, true));
  // The window manager drops the state with the hidden window; the shown one has it again.
  second.HideMainWindow();
  ASSERT_TRUE(WaitFor([&] { return testing_support::NetWmStates(*next).empty(); }));
  second.ShowMainWindow();
  EXPECT_TRUE(testing_support::WaitForNetWmState(*next, kSkipTaskBar, true));
}

// A signed-on Client with the real notification session, the program's chat windows and,
// where a test asks for it, the program's instance window.
class SignedOnSettingsTest : public SignedOnClientTest {
 protected:
  std::unique_ptr<ChatSessionPort> MakeChatSession(Client& client) override {
    auto chat = std::make_unique<ChatSessionAdapter>(client, views_);
    views_.Attach(&chat->session());
    return chat;
  }
  // The program's instance window, whose hot keys need an X server.
  std::unique_ptr<InstanceWindowPort> MakeInstanceWindow(Client& client) override {
    return testing_support::InScreenChild() ? jwtalk::MakeInstanceWindow(client) : nullptr;
  }
  void AddParts(ClientParts& parts) override {
    parts.main_window = [this](Client&, int) {
      auto window = std::make_unique<FakeMainWindow>();
      main_ = window.get();
      return window;
    };
  }
  // The settings window on `page`, made as the program makes it.
  ConfigWindow& OpenSettings(int page) {
    settings_ = MakeConfigWindow(*client_, page, [] {});
    settings_->Open();
    ConfigWindow* window = OpenSettingsWindow();
    EXPECT_NE(window, nullptr);
    return *window;
  }
  void TearDown() override {
    settings_.reset();
    SignedOnClientTest::TearDown();
  }

  ChatWindowViews views_;
  FakeMainWindow* main_ = nullptr;
  std::unique_ptr<ConfigWindowPort> settings_;
};

// Quiet mode chosen on the notification page stops the next friend-online toast and its sound.
TEST_F(SignedOnSettingsTest, QuietModeStopsTheFriendOnlineToastAndItsSound) {
  AddFriend("100", 0);
  AddFriend("101", 0);
  ComesOnline("100");
  ASSERT_EQ(Queued(), (std::vector<std::string>{"im-friend-online " + Jid("100")}));
  ASSERT_EQ(sounds_.size(), 1u);

  ConfigWindow& window = OpenSettings(ConfigWindow::kNotifyPage);
  auto* notify = dynamic_cast<NotifyConfigPanel*>(window.page(ConfigWindow::kNotifyPage));
  ASSERT_NE(notify, nullptr);
  Choose(notify->mode(), NotifyConfigPanel::kQuietMode);
  window.ok().click();
  ComesOnline("101");
  EXPECT_EQ(Queued().size(), 1u) << "no toast";
  EXPECT_EQ(sounds_.size(), 1u) << "no sound";
}

// "Press Enter to send message" applies to the chat windows already open.
TEST_F(SignedOnSettingsTest, PressEnterToSendReachesTheOpenChatWindows) {
  AddFriend("100", 0);
  client_->GetChatSession()->OpenChatWith(net::Jid(Jid("100")));
  auto* session = dynamic_cast<ChatSessionAdapter*>(client_->GetChatSession());
  ASSERT_NE(session, nullptr);
  Conversation* conversation = session->session().FindConversation(net::Jid(Jid("100")));
  ASSERT_NE(conversation, nullptr);
  auto* chat = dynamic_cast<ChatWindow*>(conversation->window.get());
  ASSERT_NE(chat, nullptr);
  EXPECT_TRUE(chat->input().enterBreaksLine) << "Ctrl+Enter sends";

  ConfigWindow& window = OpenSettings(ConfigWindow::kSoundPage);
  auto* sound = dynamic_cast<SoundAndHotKeysConfigPanel*>(window.page(ConfigWindow::kSoundPage));
  ASSERT_NE(sound, nullptr);
  Choose(sound->send_key(), 1);
  window.ok().click();
  EXPECT_FALSE(chat->input().enterBreaksLine) << "Enter sends";
}

// A hot key customised on the sound page is grabbed at once in place of the one held before,
// and pressing it (by XTEST) shows the main window.
TEST_F(SignedOnSettingsTest, ACustomisedHotKeyIsGrabbedAndShowsTheMainWindow) {
  if (!testing_support::InScreenChild()) {
    ASSERT_TRUE(testing_support::RunThisTestOnXvfb({}));
    return;
  }
  using platform::GlobalHotKeys;
  ASSERT_NE(main_, nullptr);
  client_->GetUserConfig().SetUserValue(
      "main.hot-key", static_cast<int64_t>(SoundAndHotKeysConfigPanel::kDefaultHotKey));
  GlobalHotKeys other;
  ASSERT_FALSE(other.Register(1, GlobalHotKeys::kControl | GlobalHotKeys::kAlt, 'W'))
      << "the Client holds the stock key";
  const int shown_before = main_->shown;

  ConfigWindow& window = OpenSettings(ConfigWindow::kSoundPage);
  auto* sound = dynamic_cast<SoundAndHotKeysConfigPanel*>(window.page(ConfigWindow::kSoundPage));
  ASSERT_NE(sound, nullptr);
  Choose(sound->hot_key_mode(), 1);
  QTest::keyClick(&sound->hot_key(), Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
  window.ok().click();
  EXPECT_EQ(client_->GetUserConfig().GetString("main.hot-key"),
            std::to_string(ui::EncodeHotKey({'K', /*ctrl=*/true, /*shift=*/true, /*alt=*/false})));

  EXPECT_FALSE(other.Register(2, GlobalHotKeys::kControl | GlobalHotKeys::kShift, 'K'))
      << "the Client holds the new key";
  EXPECT_TRUE(other.Register(3, GlobalHotKeys::kControl | GlobalHotKeys::kAlt, 'W'))
      << "and gave the stock one up";
  other.Unregister(3);
  QProcess::execute(QStringLiteral("xdotool"),
                    {QStringLiteral("key"), QStringLiteral("ctrl+shift+k")});
  EXPECT_TRUE(WaitFor([&] { return main_->shown > shown_before; }, 10s));
}

}  // namespace
}  // namespace jwtalk
