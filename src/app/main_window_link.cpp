#include "app/main_window_link.h"

#include "app/client.h"
#include "base/secret_string.h"
#include "base/thread_pool.h"
#include "config/config_impl.h"
#include "config/user_config_manager.h"
#include "mainwnd/config_window.h"
#include "mainwnd/init_panel.h"
#include "mainwnd/main_window.h"
#include "mainwnd/main_wnd_client.h"
#include "net/jid.h"
#include "platform/task_bar_entry.h"
#include "social/fb_user_config_info.h"
#include "storage/jid_convert.h"
#include "talk/talk_pump.h"

#include <QSystemTrayIcon>

namespace jwtalk {

namespace {

// The Client as its windows see it.
class ClientWindowClient final : public MainWndClient, public sigslot::has_slots<> {
 public:
  explicit ClientWindowClient(Client& client) : client_(client) {
    client_.SignalStateChanging.connect(this, &ClientWindowClient::OnStateChanging);
    client_.SignalStateChanged.connect(this, &ClientWindowClient::OnStateChanged);
    client_.SignalQuitting.connect(this, &ClientWindowClient::OnQuitting);
    client_.SignalPendingMessages.connect(this, &ClientWindowClient::OnPendingMessages);
    client_.GetTalkPump()->SignalApplyCount.connect(this, &ClientWindowClient::OnBuddyApplyCount);
  }

  [[nodiscard]] bool IsQuitting() const override { return quitting_; }
  [[nodiscard]] int GetPumpState() const override { return client_.GetPumpState(); }
  [[nodiscard]] std::string GetSelfUid() const override { return client_.GetSelfUid(); }
  [[nodiscard]] DataManager* GetDataManager() const override { return client_.GetDataManager(); }
  [[nodiscard]] UserConfigManager& GetUserConfig() override { return client_.GetUserConfig(); }
  [[nodiscard]] skin::UserSkinManager* GetUserSkinManager() override {
    return &client_.GetUserSkinManager();
  }
  [[nodiscard]] contacts::ContactsClient* GetContactsClient() override {
    return client_.GetDataManager() != nullptr ? &client_.GetContactsClient() : nullptr;
  }
  void RegisterBuddyTree(contacts::BuddyTree& tree) override { client_.RegisterBuddyTree(tree); }
  void RegisterOrganTree(contacts::OrganTree& tree) override { client_.RegisterOrganTree(tree); }
  [[nodiscard]] int GetPendingMessageCount() const override {
    return client_.GetPendingConversationCount();
  }
  // The panel asks by chat address; the chat session queues by the address's node.
  [[nodiscard]] bool HasPendingMessages(const std::string& jid) const override {
    return client_.HasPendingMessages(net::Jid(jid).node());
  }
  [[nodiscard]] int GetBuddyApplyCount() const override { return client_.GetBuddyApplyCount(); }
  [[nodiscard]] int GetLastLoginError() const override {
    return client_.GetTalkPump()->GetLastError().first;
  }
  [[nodiscard]] const LoginInfo& GetLastLoginInfo() const override { return client_.login_info(); }
  bool CheckStart(const std::string& jid) override {
    // The chat log-in signs on with the long-lived token of the dialog's account.
    client_.SetAccessToken(
        jwbase::SecretString(kerv::FBUserConfigInfo::Instance().GetAccessToken()));
    return client_.CheckStart(net::Jid(jid).node());
  }
  bool LogIn(const LoginInfo& login) override { return client_.LogIn(login); }
  void Quit() override { client_.Quit(); }
  void ShowConfigWindow(int page) override { client_.ShowConfigWindow(page); }
  void SetNoInputTimeout(bool enabled, int minutes) override {
    client_.SetNoInputTimeout(enabled, minutes);
  }
  void ShowBalloon(const std::string& title, const std::string& text,
                   int timeout_seconds) override {
    client_.ShowBalloon(title, text, timeout_seconds, [this] { client_.ShowMainWindow(); });
  }
  // The Client registers the user's hot key itself once the account has signed on.
  void SetMainHotKey(int /*key_code*/, bool /*report*/) override {}
  void SetPromptOpen(bool open) override { client_.SetPromptOpen(open); }
  void BuildMainMenu(QMenu& menu) override { client_.BuildMainMenu(menu); }
  void BuildStatusMenu(QMenu& menu) override { client_.BuildStatusMenu(menu); }
  void BuildProfileMenu(QMenu& menu) override { client_.BuildProfileMenu(menu); }
  void BuildAccountMenu(QMenu& menu) override { client_.BuildAccountMenu(menu); }
  [[nodiscard]] FeedSession* GetFeedSession() const override {
    FeedSessionPort* feed = client_.GetFeedSession();
    return feed != nullptr ? feed->Session() : nullptr;
  }
  void RegisterFeedList(FeedList& list) override { client_.RegisterFeedList(list); }
  void SetOwnHeadImage(const QImage& image) override { client_.SetOwnHeadImage(image); }
  [[nodiscard]] QImage GetOwnHeadImage() const override { return client_.own_head_image(); }
  void SetStatusText(const std::string& text) override { client_.SetStatusText(text); }
  [[nodiscard]] jwbase::ThreadPool& GetThreadPool() override { return client_.small_pool(); }
  void OpenHomePage() override { client_.OpenHomePage(); }
  void OpenOwnProfilePage() override { client_.OpenOwnProfilePage(); }
  void ShowNotificationCenter() override { client_.ShowNotificationCenter(); }
  [[nodiscard]] AppDownloader* GetAppDownloader() override { return client_.GetAppDownloader(); }
  void OpenWebPage(const std::string& url) override { client_.OpenWebPage(url); }
  void ShowNotePad() override { client_.ShowNotePad(); }
  void RunShareTest() override { client_.RunShareTest(); }
  [[nodiscard]] std::unique_ptr<QWidget> MakeInitPanel(QWidget* login_panel) override {
    return std::make_unique<InitPanel>([this] { client_.ShowConfigWindow(0); }, login_panel);
  }

 private:
  void OnStateChanging(PumpState state) { SignalStateChanging(state); }
  void OnStateChanged(PumpState state) { SignalStateChanged(state); }
  // The Client has stored the count by now: its slot was connected first.
  void OnBuddyApplyCount(int32_t count) { SignalBuddyApplyCount(count); }
  void OnPendingMessages() { SignalPendingMessages(); }
  void OnQuitting() {
    quitting_ = true;
    SignalQuitting();
  }

  Client& client_;
  bool quitting_ = false;
};

// The main window as the Client drives it.
class ClientMainWindow final : public MainWindowPort {
 public:
  ClientMainWindow(Client& client, int page)
      : client_(client),
        link_(client),
        // Read only here: a change takes effect with the next main window, at the next start.
        no_task_bar_(jwbase::AppConfig().GetBool("main.no-sys-taskbar")) {
    window_ = std::make_unique<MainWindow>(link_, page, 0);
    // The close box hides the window to the tray icon, which brings it back. Without a tray a
    // hidden window could not come back: there the close box quits.
    window_->WhenClose = [this] { window_->Close(); };
    window_->WhenCloseNotify = [this] {
      if (QSystemTrayIcon::isSystemTrayAvailable()) {
        client_.HideMainWindow();
        client_.ArmQuietSummary();  // in the tray, quiet mode sums up what arrives
      } else {
        client_.Quit();
      }
    };
  }
  ~ClientMainWindow() override { window_.reset(); }

  void Show() override {
    if (no_task_bar_ && !window_->isVisible()) {
      // The window manager forgets the request whenever the window is hidden.
      (void)platform::SkipTaskBar(window_->winId());
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
    UserConfigManager& user = client_.GetUserConfig();
    if (user.Uid() != -1) {
      window_->SetTopMost(user.GetBool("main.top-most"));
    }
  }
  void Hide() override { window_->hide(); }
  [[nodiscard]] bool IsShown() const override { return window_->isVisible(); }
  void ShowLoginPanel() override { window_->OnLogout(); }
  void ShowMainPanel(const std::string& uid) override { window_->OnLogin(UidToJidText(uid)); }
  void ShowLoginMessage(const std::string& text) override { window_->SetPendingMessage(text); }
  [[nodiscard]] QRect Geometry() const override { return window_->geometry(); }
  [[nodiscard]] QWidget* Widget() override { return window_.get(); }

 private:
  Client& client_;
  ClientWindowClient link_;  // declared before the window, which uses it until it goes
  const bool no_task_bar_;
  std::unique_ptr<MainWindow> window_;
};

// The settings window as the Client opens it; `closed` runs at each of its closes.
class ClientConfigWindow final : public ConfigWindowPort {
 public:
  ClientConfigWindow(Client& client, int page, std::function<void()> closed)
      : link_(client), window_(link_, page) {
    window_.WhenClose = std::move(closed);
  }
  void Open() override { window_.Open(); }

 private:
  ClientWindowClient link_;
  ConfigWindow window_;
};

}  // namespace

void AddMainWindow(ClientParts& parts) {
  parts.main_window = [](Client& client, int page) -> std::unique_ptr<MainWindowPort> {
    return std::make_unique<ClientMainWindow>(client, page);
  };
  parts.config_pages = {" General", " Sound/Hotkey", " Network Connection", " Notification/State"};
  parts.config_window = MakeConfigWindow;
}

std::unique_ptr<ConfigWindowPort> MakeConfigWindow(Client& client, int page,
                                                   std::function<void()> closed) {
  return std::make_unique<ClientConfigWindow>(client, page, std::move(closed));
}

}  // namespace jwtalk
