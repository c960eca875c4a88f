#pragma once

#include "feed/feed_ctrl_base.h"
#include "feed/feed_reply_edit_panel.h"
#include "notify/notify_feed_source.h"

namespace jwtalk {

// The story item of a news-feed toast: head picture, content, the toast's info bar and, for
// status items, a comment box; the toast stays while the box holds text. UI thread.
class FeedNotifyCtrl : public FeedCtrlBase, public FeedToastCtrl {
 public:
  // The toast's content width.
  static constexpr int kWidth = 230;

  FeedNotifyCtrl(const Feed& feed, FeedSession* session, QWidget* parent = nullptr);
  ~FeedNotifyCtrl() override;

  // Whether the comment box holds text.
  [[nodiscard]] bool HasReplyText() const;
  [[nodiscard]] FeedReplyEditPanel& reply_box() { return box_; }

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

 private:
  // The box of a status item of a known kind: the client's, without a head picture.
  void SetUpReplyBox();

  FeedReplyEditPanel box_{this};
  bool has_box_ = false;
};

// The toast controls of the feed session's notifications, made by the notification session.
[[nodiscard]] FeedToastFactory MakeFeedNotifyCtrlFactory(FeedSession* session);

}  // namespace jwtalk
