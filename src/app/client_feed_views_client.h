#pragma once

#include "ctrls/async_head.h"
#include "feed/feed_views_client.h"

namespace jwtalk {

class Client;

// The Client as the story views see it, registered with the feed session for as long as the
// session lives. UI thread.
class ClientFeedViewsClient final : public FeedViewsClient, public HeadCtrlClient {
 public:
  explicit ClientFeedViewsClient(Client& client) : client_(client) {}

  // FeedViewsClient
  [[nodiscard]] contacts::ContactsClient& GetContactsClient() override;
  [[nodiscard]] HeadCtrlClient& GetHeadCtrlClient() override { return *this; }
  [[nodiscard]] jwbase::SecretString GetAccessToken() const override;
  int OpenTalkToLink(const std::vector<std::string>& parts) override;
  [[nodiscard]] std::string MakeRepostText(const Feed& feed) override;
  [[nodiscard]] std::shared_ptr<jwapi::RestClient> GetRestClient() override;
  [[nodiscard]] jwbase::ThreadPool& GetThreadPool() override;

  // HeadCtrlClient
  [[nodiscard]] jwbase::CachedHeadDownloader& GetHeadDownloader(int size) override;
  [[nodiscard]] std::string MakeTicketRedirectUrl(const std::string& url) override;

 private:
  Client& client_;
};

}  // namespace jwtalk
