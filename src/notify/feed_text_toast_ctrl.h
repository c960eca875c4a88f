#pragma once

#include "notify/notify_feed_source.h"

#include <memory>

namespace ui {
class RichTextView;
}  // namespace ui

namespace jwtalk {

class Feed;

// The content of a news-feed toast until the feed views bring their own: the item's rich text
// in a view 230 wide, as high as the text (at most 300, scrolling beyond). Counters are not
// shown, and it is never busy.
class FeedTextToastCtrl : public FeedToastCtrl {
 public:
  explicit FeedTextToastCtrl(Feed& feed);
  ~FeedTextToastCtrl() override;

  [[nodiscard]] QWidget* widget() override;
  void SetReplyCount(int /*count*/) override {}
  void SetLikeCount(int /*count*/) override {}
  void SetShareCount(int /*count*/) override {}
  void SetStarred(bool /*starred*/) override {}
  void SetLiked(bool /*liked*/) override {}
  [[nodiscard]] bool IsBusy() const override { return false; }

 private:
  std::unique_ptr<ui::RichTextView> view_;
};

// The factory a NotifyFeedSource answers CreateFeedToastCtrl with.
[[nodiscard]] std::unique_ptr<FeedToastCtrl> MakeFeedToastCtrl(const Feed& feed);

}  // namespace jwtalk
