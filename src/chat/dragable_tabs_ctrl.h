#pragma once

#include "ctrls/tabs_ctrl.h"

#include <QPoint>
#include <QRect>

#include <functional>

namespace jwtalk {

// The dock window's tab strip: a tab dragged along the strip pushes its neighbours aside and
// takes its new place on release; dragged out of the strip it is torn off. UI thread.
class DragableTabsCtrl final : public ctrls::TabsCtrl {
 public:
  // How far below the strip's top the pointer may go before the tab is torn off.
  static constexpr int kStripBand = 35;

  explicit DragableTabsCtrl(QWidget* parent = nullptr);

  // Starts dragging `tab` from a screen point; false for no tab.
  bool BeginDrag(Tab* tab, QPoint screen_point);
  // The drag's steps at a screen point; tests drive them without a mouse.
  void MoveDrag(QPoint screen_point);
  // Ends the drag: the tab goes to where it was dragged and becomes current. The new tab, or
  // null when the tab had no page.
  Tab* EndDrag();
  [[nodiscard]] bool dragging() const { return dragging_; }

  // Moves the page of tab `from` to a tab at `to` and answers the new tab; set by the dock
  // window, which gives each tab its close button.
  std::function<Tab*(int from, int to)> WhenMoveTab;
  // A dragged tab left the strip (the tab as put back, null when it had no page).
  std::function<void(Tab*)> WhenDragOff;

 protected:
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool dragging_ = false;
  Tab* dragged_ = nullptr;
  QPoint press_;
  QRect start_;
};

}  // namespace jwtalk
