#pragma once

#include "feed/feed_ctrl_base.h"

namespace jwtalk {

// The story as a story window shows it: a 42 px head picture further in, the content, the bar
// and the comment list below it; the share button centres the story's share dialog over the
// window's list. UI thread.
class FeedCtrlForWindow : public FeedCtrlBase {
 public:
  FeedCtrlForWindow(const Feed& feed, FeedSession* session, QWidget* parent = nullptr);
  ~FeedCtrlForWindow() override;

  void CreateHeadCtrl(int size, bool with_actor_menu) override;
  void OpenShareWindow() override;
  [[nodiscard]] int GetMaxContentWidth() const override { return max_content_width_; }
  int LayoutParts() override;

 private:
  int max_content_width_;
};

}  // namespace jwtalk
