#pragma once

#include "app/client_feed_host.h"
#include "app/client_feed_views_client.h"
#include "app/client_seams.h"
#include "net/sigslot.h"
#include "social/feed_session.h"

#include <memory>
#include <string>

namespace jwtalk {

class Client;

// The account's feed session as the Client drives it: made and started with the account
// session, deleted with it. Its new stories become toasts through the notification session, and
// its counts refresh the tray's title. UI thread.
class FeedSessionAdapter final : public FeedSessionPort, public sigslot::has_slots<> {
 public:
  explicit FeedSessionAdapter(Client& client);
  ~FeedSessionAdapter() override;

  void ClearNewItemCount() override;
  [[nodiscard]] int64_t NewestFeedId() const override;
  void ConnectFeedStream(FeedStream& stream) override;
  [[nodiscard]] int NewFeedCount() const override;
  void OpenFeeds() override;
  void OpenNewFeeds() override;
  void ShowUserFeeds(int64_t uid, const std::string& name) override;
  [[nodiscard]] FeedSession* Session() override { return session_.get(); }

 private:
  void OnNotificationSuppressed();
  // The tray's title shows the counts of new stories and notices.
  void OnCountChanged();

  Client& client_;
  ClientFeedHost host_;
  ClientFeedViewsClient views_client_;    // registered with the session while it lives
  std::unique_ptr<FeedSession> session_;  // declared last: it uses the host
};

// The factory of ClientParts::feed_session for the running program.
[[nodiscard]] std::unique_ptr<FeedSessionPort> MakeFeedSession(Client& client);

}  // namespace jwtalk
