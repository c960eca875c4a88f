#pragma once

#include "app/client_seams.h"
#include "net/sigslot.h"
#include "notify/notify_feed_source.h"
#include "social/feed_session.h"

#include <functional>
#include <memory>
#include <string>

namespace jwtalk {

class Client;
class FeedSessionAdapter;
class NotifySession;

// What the account's feed session tells the rest of the program: the tray's title follows its
// counts of new stories and notices, its new stories become toasts, and a story toast follows
// the story's counters, star and like. It is also the notification session's view of the
// feeds. Made with the feed session and gone with it. UI thread.
class FeedRelays final : public NotifyFeedSource, public sigslot::has_slots<> {
 public:
  // `notices` answers the account's notification session at the time of each call (log-out
  // replaces it); `update_title` refreshes the tray's title.
  FeedRelays(FeedSession& feeds, std::function<NotifySession*()> notices,
             std::function<void()> update_title);
  ~FeedRelays() override;
  FeedRelays(const FeedRelays&) = delete;
  FeedRelays& operator=(const FeedRelays&) = delete;

  // No feed window shows a story on its own yet: every new story may have its toast.
  [[nodiscard]] bool IsFeedShown(const std::string& /*biz*/) const override { return false; }
  [[nodiscard]] int CountUnreadNotices() const override { return feeds_.GetNewNoticeCount(); }
  [[nodiscard]] int ArrivedFeedCount() const override { return feeds_.GetArrivedFeedCount(); }
  [[nodiscard]] std::unique_ptr<FeedToastCtrl> CreateFeedToastCtrl(const Feed& feed) override;

 private:
  // The notification session, which knows this object as its feed source; null without one.
  NotifySession* Notices();
  void OnCountChanged() { update_title_(); }
  void OnFeedAdded(const Feed& feed);
  void OnReplyCounts(const BizCounts& counts);
  void OnLikesCounts(const BizCounts& counts);
  void OnShareCounts(const BizCounts& counts);
  void OnStarred(const std::string& biz, bool starred);
  void OnLiked(const std::string& biz, bool liked);

  FeedSession& feeds_;
  std::function<NotifySession*()> notices_;
  std::function<void()> update_title_;
};

// The feed session of the running program (ClientParts::feed_session): the Client's adapter
// over the account's feed session, with its relays to the tray and the toasts.
class RelayedFeedSession final : public FeedSessionPort {
 public:
  explicit RelayedFeedSession(Client& client);
  ~RelayedFeedSession() override;

  void ClearNewItemCount() override;
  [[nodiscard]] int64_t NewestFeedId() const override;
  void ConnectFeedStream(FeedStream& stream) override;
  [[nodiscard]] int NewFeedCount() const override;
  void OpenFeeds() override;
  void OpenNewFeeds() override;
  void ShowUserFeeds(int64_t uid, const std::string& name) override;

  [[nodiscard]] FeedSession& session();

 private:
  std::unique_ptr<FeedSessionAdapter> adapter_;
  FeedRelays relays_;  // declared last: gone before the session it listens to
};

[[nodiscard]] std::unique_ptr<FeedSessionPort> MakeRelayedFeedSession(Client& client);

}  // namespace jwtalk
