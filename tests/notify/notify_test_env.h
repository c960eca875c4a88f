#pragma once

// A client for the notification code: settings and the account's database in a temporary
// home, and a record of every call the records and controls made.

#include "config/user_config_manager.h"
#include "notify/notify_client.h"
#include "storage/data_manager.h"
#include "support/temp_dir.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace notify_test {

class FakeNotifyClient final : public jwtalk::NotifyClient {
 public:
  explicit FakeNotifyClient(const std::string& uid = "1001");
  ~FakeNotifyClient() override;

  jwtalk::DataManager& GetDataManager() override { return *data; }
  jwtalk::UserConfigManager& GetUserConfig() override { return config; }
  bool IsOnline() const override { return online; }
  void ForgetChatNotify(jwtalk::NotifyData* record) override;
  bool RefreshVCardIfStale(const net::Jid& jid) override;
  void OpenChatWith(const net::Jid& jid) override { chats.push_back(jid.Str()); }
  void OpenWebPage(const std::string& url) override { opened.push_back(url); }
  void AnswerSubscription(const net::Jid& jid, bool allow) override {
    answers.push_back(jid.Str() + (allow ? ":allow" : ":decline"));
  }
  void ShowMainWindow(int page) override { main_pages.push_back(page); }
  bool HasMainWindow() const override { return has_main; }
  bool IsMainWindowShown() const override { return main_shown; }
  void ShowConfigWindow(int page) override { config_pages.push_back(page); }
  void ShowBalloon(const std::string& title, const std::string& text, int seconds,
                   std::function<void()> on_click) override;

  // A contact of the account in the group "friends".
  jwtalk::Buddy* AddFriend(const std::string& jid, const std::string& name);

  testing_support::TempDir home;
  std::unique_ptr<jwtalk::DataManager> data;
  jwtalk::UserConfigManager config;
  bool online = true;
  bool has_main = false;
  bool main_shown = false;
  bool card_fresh = true;
  std::vector<jwtalk::NotifyData*> forgotten;
  // The senders of the forgotten friend records, read while they lived: a freed record's
  // address may come back for the next one.
  std::vector<std::string> forgotten_senders;
  std::vector<std::string> cards_asked;
  std::vector<std::string> chats;
  std::vector<std::string> opened;
  std::vector<std::string> answers;
  std::vector<int> main_pages;
  std::vector<int> config_pages;
  struct Balloon {
    std::string title, text;
    int seconds;
    std::function<void()> on_click;
  };
  std::vector<Balloon> balloons;
};

}  // namespace notify_test
