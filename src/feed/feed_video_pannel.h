#pragma once

#include "ctrls/async_image.h"
#include "ctrls/text_labels.h"
#include "feed/feed_content_pannel.h"
#include "feed/qtf_view.h"
#include "social/feed.h"

#include <QSize>

#include <optional>
#include <string>

namespace ctrls {
class BrowserCtrl;
}  // namespace ctrls

namespace jwtalk {

// The window a video panel can keep above the others: the video story window implements it.
class StayOnTopWindow {
 public:
  virtual ~StayOnTopWindow() = default;
  virtual void SetStayOnTop(bool on) = 0;
};

// The video story's address: the text of the content's "share"/"video"/"displayurl" chain
// when it is an http or https address; nullopt otherwise (logged when an address of another
// scheme is refused).
[[nodiscard]] std::optional<std::string> VideoPageUrl(const Feed& feed);

// The video panel of a video story window: the video plays in a browser control; "Hide video"
// goes back to the thumbnail with a play picture, "Top" keeps the window above the others, and
// an error text with a refresh link shows when the browser host goes away. UI thread.
class FeedVideoPannel : public FeedContentPannel {
 public:
  enum State : int { kThumbnail = 0, kPlaying = 1 };
  static constexpr QSize kPlayerSize{730, 600};
  static constexpr char kPlayPicturePath[] = "/imgpro/media/p_btn.gif";

  explicit FeedVideoPannel(QWidget* parent = nullptr);
  ~FeedVideoPannel() override;

  // Builds the thumbnail, the play picture, the links and the error text, and starts playing.
  void SetFeed(const Feed& feed, FeedViewsClient* client) override;
  void OnLink(const std::string& link) override;
  void SetState(int state) override;
  void UpdateLayout() override;

  // Makes the browser control that plays the video; false when the story names no video page.
  bool CreatePlayer();
  void SetStayOnTop(bool on);
  void ToggleStayOnTop() { SetStayOnTop(!stay_on_top_); }
  void OnPlayerLoaded(const std::string& url);
  void OnPlayerGone();
  void OnErrorLink(const std::string& link);

  [[nodiscard]] int state() const { return mode_; }
  [[nodiscard]] bool stay_on_top() const { return stay_on_top_; }
  [[nodiscard]] ctrls::AsyncImageCtrl& play_picture() { return play_; }
  [[nodiscard]] ctrls::LinkText& top_link() { return top_; }
  [[nodiscard]] ctrls::LinkText* hide_link() const;
  [[nodiscard]] QtfView& error_text() { return error_; }
  [[nodiscard]] ctrls::BrowserCtrl* browser() const;

 private:
  // Places the top link 10 pixels from the right edge and 6 from the top, sized to its text.
  void PlaceTopLink();

  ctrls::AsyncImageCtrl play_;  // a child of the thumbnail
  QtfView error_;
  Feed feed_;
  int mode_ = kThumbnail;
  ctrls::LinkText top_;
  bool stay_on_top_ = false;
  QSize player_size_ = kPlayerSize;
};

}  // namespace jwtalk
