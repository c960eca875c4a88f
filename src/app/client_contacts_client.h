#pragma once

#include "contacts/contacts_client.h"

#include <cstdint>
#include <string>
#include <vector>

namespace jwtalk {

class Client;

// The Client as the contact lists see it. A separate object because the Client's own names
// clash with the interface's (its GetDataManager is const, its GetHeadDownloader answers a
// reference, its RequestVCard takes a pointer). UI thread.
class ClientContactsClient final : public contacts::ContactsClient {
 public:
  explicit ClientContactsClient(Client& client) : client_(client) {}

  [[nodiscard]] jwtalk::DataManager* GetDataManager() override;
  [[nodiscard]] UserConfigManager& GetUserConfig() override;
  [[nodiscard]] jwbase::CachedHeadDownloader* GetHeadDownloader(int size) override;
  void OpenWebPage(const std::string& url) override;
  [[nodiscard]] std::string GetWebSite() override;
  void RequestVCard(Buddy& buddy) override;
  void SendRosterUpdate(const std::string& group, const std::string& new_name) override;
  void PostRoster(int message_id, const contacts::RosterRequest& request) override;
  void PostBlacklist(const std::vector<std::string>& jids) override;
  void OpenChatWith(const Buddy& buddy) override;
  void ShowUserFeeds(int64_t uid, const std::string& name) override;

 private:
  Client& client_;
};

}  // namespace jwtalk
