#pragma once

// The Client as the main window sees it, recording what the window asks of it; settings and
// the account's files live in a temporary home.

#include "base/thread_pool.h"
#include "config/user_config_manager.h"
#include "contacts/contacts_client.h"
#include "mainwnd/main_wnd_client.h"
#include "storage/common_accounts.h"
#include "support/temp_dir.h"

#include <QImage>
#include <QWidget>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace mainwnd_test {

class FakeMainWndClient final : public jwtalk::MainWndClient {
 public:
  FakeMainWndClient();
  ~FakeMainWndClient() override;

  bool IsQuitting() const override { return quitting; }
  int GetPumpState() const override { return state; }
  std::string GetSelfUid() const override { return state == 1 ? "4711" : ""; }
  jwtalk::DataManager* GetDataManager() const override {
    return contacts != nullptr ? contacts->GetDataManager() : nullptr;
  }
  contacts::ContactsClient* GetContactsClient() override { return contacts; }
  void RegisterBuddyTree(contacts::BuddyTree& tree) override { registered_trees.push_back(&tree); }
  void RegisterOrganTree(contacts::OrganTree& tree) override {
    registered_organ_trees.push_back(&tree);
  }
  int GetPendingMessageCount() const override { return static_cast<int>(pending.size()); }
  bool HasPendingMessages(const std::string& jid) const override {
    return pending.count(jid) != 0;
  }
  jwtalk::UserConfigManager& GetUserConfig() override { return config; }
  skin::UserSkinManager* GetUserSkinManager() override { return skin_manager; }
  int GetBuddyApplyCount() const override { return buddy_apply_count; }
  int GetLastLoginError() const override { return last_error; }
  const jwtalk::LoginInfo& GetLastLoginInfo() const override { return last_login; }
  bool CheckStart(const std::string& jid) override {
    started.push_back(jid);
    return true;
  }
  bool LogIn(const jwtalk::LoginInfo& login) override {
    logins.push_back(login.name);
    return true;
  }
  void Quit() override { ++quits; }
  void ShowConfigWindow(int page) override { config_pages.push_back(page); }
  void SetNoInputTimeout(bool enabled, int minutes) override {
    no_input.push_back({enabled, minutes});
  }
  void ShowBalloon(const std::string& title, const std::string& text, int seconds) override {
    balloons.push_back({title, text, seconds});
  }
  void SetMainHotKey(int key_code, bool report) override {
    hot_keys.push_back({key_code, report});
  }
  void SetPromptOpen(bool open) override { prompt_flags.push_back(open); }
  jwtalk::FeedSession* GetFeedSession() const override { return feed_session; }
  void RegisterFeedList(jwtalk::FeedList& list) override { feed_lists.push_back(&list); }
  void SetOwnHeadImage(const QImage& image) override { head_images.push_back(image); }
  QImage GetOwnHeadImage() const override {
    return head_images.empty() ? QImage() : head_images.back();
  }
  void SetStatusText(const std::string& text) override { status_texts.push_back(text); }
  jwbase::ThreadPool& GetThreadPool() override {
    pool.Start(1);
    return pool;
  }
  void OpenHomePage() override { ++home_pages; }
  void OpenOwnProfilePage() override { ++profile_pages; }
  void ShowNotificationCenter() override { ++notification_centres; }
  [[nodiscard]] jwtalk::AppDownloader* GetAppDownloader() override { return app_downloader; }
  void OpenWebPage(const std::string& url) override { web_pages.push_back(url); }
  void ShowNotePad() override { commands_run.push_back("note pad"); }
  void RunShareTest() override { commands_run.push_back("share test"); }
  std::unique_ptr<QWidget> MakeInitPanel(QWidget* login_panel) override;
  // Three commands and a separator, as the Client's menu has them; a command adds its
  // untranslated text to `commands_run`.
  void BuildMainMenu(QMenu& menu) override;
  // One command each, named "Status", "Profile" and "Account".
  void BuildStatusMenu(QMenu& menu) override;
  void BuildProfileMenu(QMenu& menu) override;
  void BuildAccountMenu(QMenu& menu) override;

  // A new connection state: the two signals, as the Client raises them.
  void SetState(int new_state);

  testing_support::TempDir home;
  jwtalk::UserConfigManager config;
  skin::UserSkinManager* skin_manager = nullptr;  // none: the panel offers no skin picker
  jwtalk::LoginInfo last_login;
  contacts::ContactsClient* contacts = nullptr;  // the friend lists' side; none by default
  std::set<std::string> pending;                  // bare addresses with waiting messages
  std::vector<contacts::BuddyTree*> registered_trees;  // for the detach at log-out
  std::vector<contacts::OrganTree*> registered_organ_trees;
  int state = 0;
  int last_error = 0;
  bool quitting = false;
  int quits = 0;
  std::vector<std::string> started;
  std::vector<std::string> logins;
  std::vector<int> config_pages;
  std::vector<std::pair<bool, int>> no_input;
  struct Balloon {
    std::string title, text;
    int seconds;
  };
  std::vector<Balloon> balloons;
  std::vector<std::pair<int, bool>> hot_keys;
  std::vector<bool> prompt_flags;
  std::vector<QWidget*> init_panels;  // the start panels made, for the login panel each
  int main_menus_built = 0;
  std::vector<std::string> commands_run;
  jwtalk::FeedSession* feed_session = nullptr;  // none by default
  std::vector<QImage> head_images;
  std::vector<std::string> status_texts;
  jwbase::ThreadPool pool;
  std::vector<jwtalk::FeedList*> feed_lists;  // registered, in order
  int home_pages = 0;
  int profile_pages = 0;
  int notification_centres = 0;
  int buddy_apply_count = 0;
  std::vector<std::string> web_pages;
  jwtalk::AppDownloader* app_downloader = nullptr;  // what GetAppDownloader answers
};

}  // namespace mainwnd_test
