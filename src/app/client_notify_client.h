#pragma once

#include "notify/notify_client.h"

namespace jwtalk {

class Client;

// The Client as the notification records, controls and hosts see it. A separate object
// because the Client's own accessors answer pointers (the account's objects may be missing),
// where the notification code is handed references: records exist only while an account
// session does, and log-out deletes them before the contact model goes. UI thread.
class ClientNotifyClient final : public NotifyClient {
 public:
  explicit ClientNotifyClient(Client& client) : client_(client) {}

  [[nodiscard]] DataManager& GetDataManager() override;
  [[nodiscard]] UserConfigManager& GetUserConfig() override;
  [[nodiscard]] bool IsOnline() const override;
  void ForgetChatNotify(NotifyData* record) override;
  bool RefreshVCardIfStale(const net::Jid& jid) override;
  void OpenChatWith(const net::Jid& jid) override;
  void OpenWebPage(const std::string& url) override;
  void AnswerSubscription(const net::Jid& jid, bool allow) override;
  void ShowMainWindow(int page) override;
  [[nodiscard]] bool HasMainWindow() const override;
  [[nodiscard]] bool IsMainWindowShown() const override;
  void ShowConfigWindow(int page) override;
  void ShowBalloon(const std::string& title, const std::string& text, int seconds,
                   std::function<void()> on_click) override;

 private:
  Client& client_;
};

}  // namespace jwtalk
