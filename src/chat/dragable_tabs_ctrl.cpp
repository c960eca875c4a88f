/*
 * Runs the drag of one tab along the strip and its drop or tear-off. BeginDrag records the tab's
 * start geometry and the press point, MoveDrag shifts the tab by the pointer's distance from there
 * and pushes neighbours aside, and EndDrag turns the final positions into an index for
 * WhenMoveTab. During the drag only widget positions change; the tab order stays as it was until
 * EndDrag.
 */
#include "chat/dragable_tabs_ctrl.h"

#include <QCursor>
#include <QMouseEvent>

namespace jwtalk {
namespace {

// The edge one past the last pixel; QRect::right() would give one less, and tabs that touch would
// not compare equal.
int RightOf(const QRect& r) { return r.left() + r.width(); }

}  // namespace

DragableTabsCtrl::DragableTabsCtrl(QWidget* parent) : ctrls::TabsCtrl(parent) {
  WhenDrag = [this](Tab* tab) { (void)BeginDrag(tab, QCursor::pos()); };
}

bool DragableTabsCtrl::BeginDrag(Tab* tab, QPoint screen_point) {
  if (tab == nullptr) {
    return false;
  }
  if (isVisible()) {
    grabMouse();
  }
  dragged_ = tab;
  dragging_ = true;
  press_ = screen_point;
  start_ = tab->geometry();
  tab->raise();
  return true;
}

void DragableTabsCtrl::MoveDrag(QPoint p) {
  if (!dragging_ || dragged_ == nullptr) {
    return;
  }
  const int dx = p.x() - press_.x();
  dragged_->move(start_.left() + dx, start_.top());
  const int left = start_.left() + dx;
  const int right = RightOf(start_) + dx;
  bool moved = false;
  for (Tab* tab : tabs()) {
    if (tab == dragged_) {
      continue;
    }
    const QRect r = tab->geometry();
    const int l = r.left();
    const int rr = RightOf(r);
    const int middle = (l + rr) / 2;
    // The dragged left edge has reached the neighbour's left half, so the neighbour jumps right by
    // its own width: a tab at 0 to 100 with the dragged edge at 40 (middle 50) goes to 100.
    if (left >= l && left <= rr) {
      if (middle >= left) {
        tab->move(rr, r.top());
        moved = true;
        break;
      }
      continue;
    }
    if (right >= l && right <= rr && middle <= right) {
      tab->move(2 * l - rr, r.top());
      moved = true;
      break;
    }
  }
  if (moved) {
    // A step that pushed a neighbour never tears the tab off.
    return;
  }
  const QPoint top_left = mapToGlobal(QPoint(0, 0));
  const bool over_strip = p.x() >= top_left.x() && p.x() < top_left.x() + width() &&
                          p.y() >= top_left.y() && p.y() < top_left.y() + kStripBand;
  if (!over_strip) {
    // The drag is ended first, so dragging() is already false when WhenDragOff runs.
    Tab* put_back = EndDrag();
    if (WhenDragOff) {
      WhenDragOff(put_back);
    }
  }
}

DragableTabsCtrl::Tab* DragableTabsCtrl::EndDrag() {
  if (!dragging_) {
    return nullptr;
  }
  releaseMouse();
  dragging_ = false;
  Tab* dragged = dragged_;
  dragged_ = nullptr;
  if (dragged == nullptr) {
    return nullptr;
  }
  // The first other tab, in tab order, that ends at or right of the dragged one.
  int drop = -1;
  for (Tab* tab : tabs()) {
    if (tab != dragged && RightOf(tab->geometry()) >= RightOf(dragged->geometry())) {
      drop = tab->index;
      break;
    }
  }
  const int from = dragged->index;
  if (dragged->page == nullptr || !WhenMoveTab) {
    LayoutTabs();
    return nullptr;
  }
  // With no tab ending further right the target is the last place. Dragging tab 0 in front of tab
  // 2 gives 2 - 1 = 1.
  int to = drop < 0 ? GetCount() - 1 : drop;
  if (drop > from) {
    --to;  // the dragged tab leaves a place before it
  }
  Tab* moved = WhenMoveTab(from, to);
  LayoutTabs();
  if (moved != nullptr) {
    SetActiveTab(moved->index);
  }
  return moved;
}

void DragableTabsCtrl::mouseMoveEvent(QMouseEvent* event) {
  ctrls::TabsCtrl::mouseMoveEvent(event);
  if (dragging_) {
    MoveDrag(event->globalPosition().toPoint());
  }
}

void DragableTabsCtrl::mouseReleaseEvent(QMouseEvent* event) {
  ctrls::TabsCtrl::mouseReleaseEvent(event);
  if (dragging_ && event->button() == Qt::LeftButton) {
    (void)EndDrag();
  }
}

}  // namespace jwtalk
