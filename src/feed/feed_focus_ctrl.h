#pragma once

#include "ctrls/text_labels.h"
#include "feed/feed_ctrl.h"

#include <cstdint>
#include <memory>
#include <string>

namespace jwtalk {

// The item of the list of followed stories: no info bar, but a reply link with the comment
// count and the age of the newest comment, both bold while the story has comments the user has
// not opened. UI thread.
class FeedFocusCtrl : public FeedCtrl {
 public:
  FeedFocusCtrl(const Feed& feed, FeedSession* session, QWidget* parent = nullptr);
  ~FeedFocusCtrl() override;

  void UpdateFocusTexts();
  void OnFocusNewReplies(const std::string& biz, int64_t time);
  void OnFocusUnhandledChanged(const std::string& biz, bool unhandled);

  void SetReplyCount(int count) override;
  int LayoutParts() override;

  [[nodiscard]] ctrls::LinkText& reply_link() { return *reply_link_; }
  [[nodiscard]] ctrls::StaticText& age_text() { return *age_text_; }

 private:
  std::unique_ptr<ctrls::LinkText> reply_link_;
  std::unique_ptr<ctrls::StaticText> age_text_;
};

}  // namespace jwtalk
