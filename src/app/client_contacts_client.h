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
  [[nodiscard]] std::string GetOwnJid() override;
  [[nodiscard]] std::string MakeTicketRedirectUrl(const std::string& url) override;
  [[nodiscard]] contacts::Organization* GetOrganization() override;
  [[nodiscard]] int GetPumpState() override;
  // Through the chat session; nothing while there is none (not signed on).
  void StartGroupChat(const std::string& room_jid, const std::string& topic,
                      int group_type) override;
  void ShowHistory(const std::string& jid) override;

 private:
  Client& client_;
};

}  // namespace jwtalk
