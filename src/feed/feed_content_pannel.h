#pragma once

#include "ctrls/async_image.h"
#include "social/feed.h"

#include <QSize>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

namespace jwtalk {

class FeedViewsClient;

// The left side of a photo or video story window: the story's small picture, an optional extra
// control and an optional player, with the panel's standard size. Every layout stores the size
// it gives the panel and runs WhenAction when that differs from the panel's present size, so
// that the window fits itself around the panel. The panel owns its parts. UI thread.
class FeedContentPannel : public QWidget {
 public:
  explicit FeedContentPannel(QWidget* parent = nullptr);
  ~FeedContentPannel() override;

  // Prepares the panel for the story; once, right after the window made the panel.
  virtual void SetFeed(const Feed& feed, FeedViewsClient* client) = 0;
  // A click on a picture that carries a link.
  virtual void OnLink(const std::string& /*link*/) {}
  // Switches the visible parts, then lays out.
  virtual void SetState(int state) = 0;
  // Places the parts for the present state; a layout reached from inside one does nothing.
  virtual void UpdateLayout() = 0;

  [[nodiscard]] QSize GetStdSize() const { return std_size_; }
  [[nodiscard]] ctrls::AsyncImageCtrl& small_picture() { return small_; }
  [[nodiscard]] QWidget* extra_ctrl() const { return extra_.get(); }
  [[nodiscard]] QWidget* player() const { return player_.get(); }

  std::function<void()> WhenAction;  // the standard size changed

 protected:
  // Replaces the extra control or the player (null: none); the old one is deleted.
  void SetExtraCtrl(std::unique_ptr<QWidget> ctrl);
  void SetPlayer(std::unique_ptr<QWidget> player);
  // Lets go of the player at once and deletes it after the current event: for a player that
  // reports its own end.
  void ReleasePlayerLater();
  // Runs `layout`, which places the parts and answers the panel's new standard size, unless a
  // layout is already running; stores the size and reports a change.
  void RunLayout(const std::function<QSize()>& layout);

  int max_picture_height_ = 0;  // of the picture panel

 private:
  std::unique_ptr<QWidget> extra_;
  std::unique_ptr<QWidget> player_;
  ctrls::AsyncImageCtrl small_;
  QSize std_size_{0, 0};  // height -1 while a layout runs
};

}  // namespace jwtalk
