#pragma once

#include "ctrls/button.h"
#include "feed/feed_story_window.h"
#include "feed/feed_video_pannel.h"

#include <QWidget>

#include <memory>

namespace jwtalk {

class FeedContentPannel;
class FeedSession;
class FeedViewsClient;
class ImageViewManager;

// A story window with the story's picture or video on the left and the story, its comments
// and the comment box in a pane on the right; the narrow button on the right edge folds the
// pane away (the window 400 pixels narrower) and brings it back. UI thread.
class PicVideoFeedWindow : public FeedStoryWindow {
 public:
  static constexpr int kPaneWidth = 400;

  ~PicVideoFeedWindow() override;

  void ToggleCommentPane();

  [[nodiscard]] FeedContentPannel& content_pannel() const { return *content_; }
  [[nodiscard]] ctrls::Button& toggle_button() { return toggle_; }
  [[nodiscard]] QWidget& background_strip() { return strip_; }
  [[nodiscard]] bool pane_shown() const { return pane_shown_; }

 protected:
  // `content` is the panel made for the story; `strip_width` the background strip's.
  PicVideoFeedWindow(const Feed& story, FeedSession* session, int width,
                     std::unique_ptr<FeedContentPannel> content, int strip_width);
  // Places the panel and starts it; the step the window's own set-up ends with.
  void StartContent(const Feed& story);

 private:
  std::unique_ptr<FeedContentPannel> content_;
  ctrls::Button toggle_{this};
  QWidget strip_{this};
  QWidget line_{this};
  bool pane_shown_ = false;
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

// The story kinds that have a window of their own here.
[[nodiscard]] bool IsPictureStory(int stype);
[[nodiscard]] bool IsVideoStory(int stype);

}  // namespace jwtalk
