#pragma once

#include "ctrls/button.h"
#include "feed/feed_story_window.h"
#include "feed/feed_video_pannel.h"
#include "feed/table_ctrl.h"

#include <QWidget>

#include <memory>

namespace jwtalk {

class FeedContentPannel;
class FeedSession;
class FeedViewsClient;
class ImageViewManager;

// A story window with a view of the story on the left and the story, its comments and the
// comment box in a pane on the right; the narrow button on the right edge folds the pane away
// (the window 400 pixels narrower) and brings it back. UI thread.
class FoldingFeedWindow : public FeedStoryWindow {
 public:
  static constexpr int kPaneWidth = 400;

  ~FoldingFeedWindow() override;

  void ToggleCommentPane();

  [[nodiscard]] ctrls::Button& toggle_button() { return toggle_; }
  [[nodiscard]] QWidget& background_strip() { return strip_; }
  [[nodiscard]] bool pane_shown() const { return pane_shown_; }

 protected:
  // `make_ctrl` makes the story item; `strip_width` is the background strip's.
  FoldingFeedWindow(const Feed& story, FeedSession* session,
                    const std::function<std::unique_ptr<FeedCtrlBase>(const Feed&)>& make_ctrl,
                    int width, int strip_width);
  // Places the pane and shows it; the last step of a window's set-up.
  void OpenPane();

 private:
  ctrls::Button toggle_{this};
  QWidget strip_{this};
  QWidget line_{this};
  bool pane_shown_ = false;
};

// A folding story window whose left side is a content panel: the picture or the video.
class PicVideoFeedWindow : public FoldingFeedWindow {
 public:
  ~PicVideoFeedWindow() override;

  [[nodiscard]] FeedContentPannel& content_pannel() const { return *content_; }

 protected:
  // `content` is the panel made for the story; `strip_width` the background strip's.
  PicVideoFeedWindow(const Feed& story, FeedSession* session, int width,
                     std::unique_ptr<FeedContentPannel> content, int strip_width);
  // Opens the pane and starts the panel on the story.
  void StartContent(const Feed& story);

 private:
  std::unique_ptr<FeedContentPannel> content_;
};

// The window of a photo story (kinds 103, 104 and 701 to 704): the picture panel, one with
// paging for the several-photo kinds 702 and 703, fits the window around it.
class PicFeedWindow : public PicVideoFeedWindow {
 public:
  static constexpr int kStripWidth = 329;

  // `viewer` opens the photo viewer; it outlives the window.
  PicFeedWindow(const Feed& story, FeedSession* session, ImageViewManager* viewer);
  ~PicFeedWindow() override;

  void FitToContent() override;
};

// The window of a video story (kind 110): the video plays on the left; the window can stay
// above the others while it plays.
class VideoFeedWindow : public PicVideoFeedWindow, public StayOnTopWindow {
 public:
  static constexpr int kStripWidth = 768;

  VideoFeedWindow(const Feed& story, FeedSession* session);
  ~VideoFeedWindow() override;

  void FitToContent() override;
  void SetStayOnTop(bool on) override;
};

// The story item of a media window: its content laid out `layout_width` wide, without
// following width changes, and rendered in `mode`.
template <class Item>
[[nodiscard]] std::unique_ptr<FeedCtrlBase> MakeWindowItem(const Feed& copy, FeedSession* session,
                                                           int layout_width = 325, int mode = 0) {
  auto item = std::make_unique<Item>(copy, session);
  item->content().SetLayoutWidth(layout_width);
  item->content().SetAutoRelayout(false);
  item->RefreshContent(mode);
  return item;
}

// The story kinds that have a window of their own here.
[[nodiscard]] bool IsPictureStory(int stype);
[[nodiscard]] bool IsVideoStory(int stype);

}  // namespace jwtalk
