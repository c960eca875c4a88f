#pragma once

#include "ctrls/async_head.h"
#include "feed/feed_views_client.h"

namespace jwtalk {

class Client;
class ClientFeedHost;

// The Client as the story views see it, registered with the feed session for as long as the
// session lives. UI thread.
class ClientFeedViewsClient final : public FeedViewsClient, public HeadCtrlClient {
 public:
  ClientFeedViewsClient(Client& client, const ClientFeedHost& host)
      : client_(client), host_(host) {}

  // FeedViewsClient
  [[nodiscard]] contacts::ContactsClient& GetContactsClient() override;
  [[nodiscard]] HeadCtrlClient& GetHeadCtrlClient() override { return *this; }
  [[nodiscard]] jwbase::SecretString GetAccessToken() const override;
  int OpenTalkToLink(const std::vector<std::string>& parts) override;
  [[nodiscard]] std::string MakeRepostText(const Feed& feed) override;
  void ShowForwardWindow(const Feed& feed) override;
  [[nodiscard]] std::shared_ptr<jwapi::RestClient> GetRestClient() override;
  [[nodiscard]] jwbase::ThreadPool& GetThreadPool() override;
  [[nodiscard]] FeedShareWindows* ShareWindows() override;

  // HeadCtrlClient
  [[nodiscard]] jwbase::CachedHeadDownloader& GetHeadDownloader(int size) override;
  [[nodiscard]] std::string MakeTicketRedirectUrl(const std::string& url) override;

 private:
  Client& client_;
  const ClientFeedHost& host_;  // its manager keeps the share dialogs
};

}  // namespace jwtalk
