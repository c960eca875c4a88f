#pragma once

#include "feed/feed_ctrl_base.h"

#include <functional>
#include <memory>

namespace ctrls {
class Button;
}  // namespace ctrls

namespace jwtalk {

// The story item of the feed list: the selection and hover fills, a line under it, a veil over
// read items, a close button while hovered, and the story opened on a double click. UI thread.
class FeedCtrl : public FeedCtrlBase {
 public:
  FeedCtrl(const Feed& feed, FeedSession* session, QWidget* parent = nullptr);
  ~FeedCtrl() override;

  // Whether the veil covers the item: read, not starred and without the focus.
  [[nodiscard]] bool IsVeiled() const;
  [[nodiscard]] ctrls::Button* close_button() const { return close_.get(); }

  std::function<void()> WhenDelete;  // the close button; set by the feed list

 protected:
  void MouseIn() override;
  void MouseOut() override;
  [[nodiscard]] bool IsMouseIn() const override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class Veil;
  // Watches the mouse on every child, also those a relayout made.
  void WatchChildren();
  void OnFocusChanged();

  std::unique_ptr<ctrls::Button> close_;
  std::unique_ptr<Veil> veil_;
  bool had_focus_ = false;
};

}  // namespace jwtalk
