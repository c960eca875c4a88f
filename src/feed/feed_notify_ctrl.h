#pragma once

#include "feed/feed_ctrl_base.h"
#include "notify/notify_feed_source.h"

namespace jwtalk {

// The story item of a news-feed toast: head picture, content and the toast's info bar. The
// comment box of status items comes with the comment editors; until then there is none and
// the item is never busy. UI thread.
class FeedNotifyCtrl : public FeedCtrlBase, public FeedToastCtrl {
 public:
  // The toast's content width.
  static constexpr int kWidth = 230;

  FeedNotifyCtrl(const Feed& feed, FeedSession* session, QWidget* parent = nullptr);
  ~FeedNotifyCtrl() override;

  // Whether the comment box holds text.
  [[nodiscard]] bool HasReplyText() const { return false; }

  void CreateInfoPanel() override;
  int LayoutParts() override;

  // FeedToastCtrl
  [[nodiscard]] QWidget* widget() override { return this; }
  void SetReplyCount(int count) override { FeedCtrlBase::SetReplyCount(count); }
  void SetLikeCount(int count) override { FeedCtrlBase::SetLikeCount(count); }
  void SetShareCount(int count) override { FeedCtrlBase::SetShareCount(count); }
  void SetStarred(bool starred) override { FeedCtrlBase::SetStarred(starred); }
  void SetLiked(bool liked) override { FeedCtrlBase::SetLiked(liked); }
  [[nodiscard]] bool IsBusy() const override { return HasReplyText(); }
};

// The toast controls of the feed session's notifications, made by the notification session.
[[nodiscard]] FeedToastFactory MakeFeedNotifyCtrlFactory(FeedSession* session);

}  // namespace jwtalk
