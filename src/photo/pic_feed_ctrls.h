#pragma once

#include "feed/feed_ctrl_for_window.h"
#include "feed/qtf_view.h"

#include <QString>

#include <string>

namespace jwtalk {

// The story item of a photo or video story window: the content right of the head picture,
// the info bar and the comment list stacked from 11 pixels down, the part after the content
// starting 6 pixels under the head picture when that reaches lower. UI thread.
class PicVideoFeedCtrlBase : public FeedCtrlForWindow {
 public:
  PicVideoFeedCtrlBase(const Feed& feed, FeedSession* session, QWidget* parent = nullptr);
  ~PicVideoFeedCtrlBase() override;

  int LayoutParts() override;
};

// A photo caption as the story item shows it: at most two lines of 20 characters in small grey
// type, and the whole text, in lines of 30 characters, as its tip.
struct PhotoCaption {
  std::string qtf;  // empty when the text shows nothing
  QString tip;
};
[[nodiscard]] PhotoCaption MakeCaption(const std::string& text);

// The story item of a photo story window: as the picture and video item, with the photo's
// caption under the content once the big picture shows. UI thread.
class PicFeedCtrlBase : public PicVideoFeedCtrlBase {
 public:
  static constexpr int kCaptionLeft = 45;
  static constexpr int kCaptionWidth = 350;

  PicFeedCtrlBase(const Feed& feed, FeedSession* session, QWidget* parent = nullptr);
  ~PicFeedCtrlBase() override;

  // The picture panel showed the big picture: the caption comes in.
  void OnImageReady();
  // The album's description, for a shared album; an empty one changes nothing.
  void SetCaption(const std::string& caption);
  int LayoutParts() override;

  [[nodiscard]] QtfView& caption_view() { return caption_; }
  [[nodiscard]] bool caption_shown() const { return caption_shown_; }

 private:
  QtfView caption_;
  bool caption_shown_ = false;
};

}  // namespace jwtalk
