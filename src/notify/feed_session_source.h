#pragma once

#include "net/sigslot.h"
#include "notify/notify_feed_source.h"
#include "social/feed_session.h"

#include <memory>
#include <string>

namespace jwtalk {

class NotifySession;

// The account's feed session as the notification session's source of feed items: its new
// items become toasts, its counter and flag changes reach the toasts' cached controls, and it
// answers which items a feed window shows and what the quiet-mode summary counts. Connected
// for as long as it lives. UI thread.
class FeedSessionSource final : public NotifyFeedSource, public sigslot::has_slots<> {
 public:
  FeedSessionSource(NotifySession& notify, FeedSession& feeds, FeedToastFactory make_ctrl);
  ~FeedSessionSource() override;
  FeedSessionSource(const FeedSessionSource&) = delete;
  FeedSessionSource& operator=(const FeedSessionSource&) = delete;

  [[nodiscard]] bool IsFeedShown(const std::string& biz) const override;
  [[nodiscard]] int CountUnreadNotices() const override;
  [[nodiscard]] int ArrivedFeedCount() const override;
  [[nodiscard]] std::unique_ptr<FeedToastCtrl> CreateFeedToastCtrl(const Feed& feed) override;

 private:
  void OnFeedAdded(const Feed& feed);
  void OnReplyCounts(const BizCounts& counts);
  void OnLikesCounts(const BizCounts& counts);
  void OnShareCounts(const BizCounts& counts);
  void OnStarred(const std::string& biz, bool starred);
  void OnLiked(const std::string& biz, bool liked);

  NotifySession& notify_;
  FeedSession& feeds_;
  FeedToastFactory make_ctrl_;
};

}  // namespace jwtalk
