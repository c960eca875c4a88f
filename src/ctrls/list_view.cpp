/*
 * Lays out child widgets in a scrolling column or a grid of equal cells and keeps those away from
 * the view hidden. A change lowers first_dirty_ to the first stale index; UpdateLayout recomputes
 * positions from there, sets the scroll range through SetTotal and hands the visible slice to
 * ShowRange, which places and shows the widgets. Scroll bar changes come back through OnScroll and
 * take the same path. The vectors of items, tops and lefts run in parallel and index_ maps a
 * widget to its place in them, so an insertion or removal must change all four together.
 */
#include "ctrls/list_view.h"

#include <QApplication>
#include <QChildEvent>
#include <QKeyEvent>
#include <QRegion>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

namespace ctrls {

namespace {

// Bounds the loop in UpdateLayout: showing the bar narrows the items, which can change their
// heights and so hide the bar again.
constexpr int kPasses = 100;
constexpr int kLayoutQuietMs = 50;
constexpr int kLayoutMaxMs = 500;

// The smaller index of two, -1 standing for "none".
int MinDirty(int a, int b) { return a < 0 ? b : (b < 0 ? a : std::min(a, b)); }

}  // namespace

ListView::ListView(QWidget* parent) : QWidget(parent), bar_(new QScrollBar(Qt::Vertical, this)) {
  setFocusPolicy(Qt::ClickFocus);
  bar_->setSingleStep(30);
  bar_->setRange(0, 0);
  bar_->hide();
  connect(bar_, &QScrollBar::valueChanged, this, [this] { OnScroll(); });
  focus_watch_ =
      connect(qApp, &QApplication::focusChanged, this,
              [this](QWidget* old_focus, QWidget* now) { OnFocusChanged(old_focus, now); });
}

ListView::~ListView() {
  disconnect(focus_watch_);  // the focus moves while the base part destroys the items
  // Makes OnItemAction return at once should an item report a new size during the teardown.
  ++layout_depth_;
  for (QWidget* item : items_) {
    item->removeEventFilter(this);
  }
  items_.clear();
  index_.clear();
}

int ListView::ScrollPos() const { return bar_->value(); }

QSize ListView::ViewSize() const {
  // isVisibleTo gives the bar's own state even while the list itself is not on screen yet, so the
  // width is right before the first show.
  const int bar = bar_->isVisibleTo(this) ? bar_->sizeHint().width() : 0;
  const QRect contents = contentsRect();
  return {std::max(0, contents.width() - bar), std::max(0, contents.height())};
}

int ListView::StdHeight(QWidget* item) const {
  if (GridMode()) {
    return item_size.height();
  }
  const int w = std::max(0, view_size_.width() - margin_);
  // A negative height for width counts as no answer, and the size hint decides instead.
  const int h = item->hasHeightForWidth() ? item->heightForWidth(w) : -1;
  return h >= 0 ? h : item->sizeHint().height();
}

int ListView::LineSize() const { return std::max(30, spacing_ + item_size.height()); }

// Gives the first item whose top is at y or lower down, or the count if there is none. The binary
// search needs tops_ in rising order, which the zero put in by InsertItem can break until the next
// layout.
int ListView::LowerBound(int y) const {
  return static_cast<int>(std::lower_bound(tops_.begin(), tops_.end(), y) - tops_.begin());
}

int ListView::Find(const QWidget* control) const {
  const auto it = index_.find(control);
  return it == index_.end() ? -1 : it->second;
}

// Climbs from a nested widget to the direct child of the list. The list itself, a stranger or null
// all end at null, for which Find gives -1, since null is never inserted.
int ListView::ItemContaining(const QWidget* widget) const {
  while (widget != nullptr && widget->parentWidget() != this) {
    widget = widget->parentWidget();
  }
  return Find(widget);
}

void ListView::Renumber(int from) {
  for (int i = from; i < GetCount(); ++i) {
    index_[items_[static_cast<size_t>(i)]] = i;
  }
}

void ListView::ScheduleLayout() {
  delay_.Post(kLayoutQuietMs, kLayoutMaxMs, [this] { UpdateLayout(true); });
}

bool ListView::InsertItem(QWidget* control, int index) {
  if (control == nullptr || index_.count(control) != 0) {
    return false;
  }
  // The control stays hidden until ShowRange has placed it; an explicit hide also keeps Qt from
  // showing the child together with the list.
  control->hide();
  control->setParent(this);
  control->hide();
  if (index < 0 || index >= GetCount()) {
    index = GetCount();
  }
  items_.insert(items_.begin() + index, control);
  // The zeros are placeholders: marking the index dirty below makes the next layout fill in the
  // real positions.
  tops_.insert(tops_.begin() + index, 0);
  lefts_.insert(lefts_.begin() + index, 0);
  Renumber(index);
  first_dirty_ = MinDirty(first_dirty_, index);
  if (auto* source = dynamic_cast<ui::SizeChangeSource*>(control)) {
    // The item can outlive the list, so the callback checks a guarded pointer before it calls
    // back.
    source->WhenSizeChange = [list = QPointer<ListView>(this), control] {
      if (list != nullptr) list->OnItemAction(control);
    };
  }
  control->installEventFilter(this);
  // A new child is stacked on top of its siblings and would cover the scroll bar.
  bar_->raise();
  if (deferred_layout) {
    ScheduleLayout();
  } else {
    UpdateLayout(false);
  }
  return true;
}

void ListView::RemoveAll(bool delete_items) {
  std::vector<QWidget*> items;
  // The lists are emptied before any item goes: deleting or reparenting a child sends
  // ChildRemoved, and OnChildRemoved then finds nothing in index_ and leaves the remaining state
  // alone.
  items.swap(items_);
  index_.clear();
  tops_.clear();
  lefts_.clear();
  focused_ = nullptr;
  anchor_ = nullptr;
  first_shown_ = shown_end_ = -1;
  for (QWidget* item : items) {
    item->removeEventFilter(this);
    if (delete_items) {
      delete item;
      continue;
    }
    if (auto* source = dynamic_cast<ui::SizeChangeSource*>(item)) {
      source->WhenSizeChange = nullptr;
    }
    item->hide();
    // Without a parent the item is no longer deleted with the list; it belongs to the caller from
    // here on.
    item->setParent(nullptr);
  }
  first_dirty_ = -1;
}

void ListView::Clear(bool delete_items) {
  RemoveAll(delete_items);
  anchor_offset_ = 0;
  bar_->setSingleStep(LineSize());
  if (WhenViewChange) WhenViewChange();
  SetTotal(0);
}

void ListView::SetSpacing(int margin, int spacing) {
  margin_ = margin;
  spacing_ = spacing;
  first_dirty_ = 0;
  UpdateLayout(false);
  if (GridMode()) {
    bar_->setSingleStep(item_size.height() + spacing_);
  }
}

// Remembers the item and its distance from the top of the view, the pair from which EndUpdate
// restores the scroll position. The bar's single step follows the anchor's height. An index out of
// range clears the anchor.
void ListView::SetAnchor(int index) {
  if (index >= 0 && index < GetCount()) {
    anchor_ = items_[static_cast<size_t>(index)];
    anchor_offset_ = tops_[static_cast<size_t>(index)] - ScrollPos();
    bar_->setSingleStep(std::max(30, StdHeight(anchor_) + spacing_));
  } else {
    anchor_ = nullptr;
    anchor_offset_ = 0;
    bar_->setSingleStep(LineSize());
  }
  if (WhenViewChange) WhenViewChange();
}

void ListView::SetTotal(int total) {
  // Stored before the range changes, because setRange can clamp the value and so re-enter
  // UpdateLayout through OnScroll; the inner run then compares its total with the new one.
  total_ = total;
  // Before the first layout the view size is still empty, so the widget's own height stands in for
  // the page.
  const int page = view_size_.height() > 0 ? view_size_.height() : height();
  bar_->setPageStep(std::max(1, page));
  own_scroll_ = true;
  // A total of 500 with a page of 200 gives the range 0 to 300. The flag around the call tells
  // OnScroll that a clamped value is not the user's scrolling.
  bar_->setRange(0, std::max(0, total - page));
  own_scroll_ = false;
  const bool needed = total > page;
  if (!owner_shows_scroll_bar && needed != bar_->isVisibleTo(this)) {
    bar_->setVisible(needed);
  }
}

void ListView::UpdateLayout(bool restore_anchor) {
  if (items_.empty()) {
    return;
  }
  // While the depth is above zero, OnItemAction ignores size reports, as the layout itself resizes
  // items and would otherwise schedule itself again.
  ++layout_depth_;
  if (restore_anchor) {
    // An open update keeps OnScroll from dropping the anchor and ShowRange from choosing another
    // until EndUpdate has scrolled it back into place.
    ++update_count_;
  }
  bool settled = true;
  const int count = GetCount();
  for (int pass = 0; pass < kPasses; ++pass) {
    if (view_size_.width() == 0 || view_size_.height() == 0) {
      const QSize now = ViewSize();
      if (now != view_size_) {
        view_size_ = now;
        first_dirty_ = 0;
      }
    }
    // Removing the last item leaves the mark one past the end: with two items left, 2 becomes 1. A
    // mark of -1 stays and ends the loop below.
    first_dirty_ = std::min(first_dirty_, count - 1);
    if (view_size_.width() == 0 || view_size_.height() == 0 || first_dirty_ < 0) {
      // With no room yet, first_dirty_ keeps its value, so the work is done by a later call once
      // the list has a size.
      settled = false;
      break;
    }
    const int limit = ScrollPos() + view_size_.height();
    int total = 0;
    if (!GridMode()) {
      columns_ = 1;
      const int from = first_dirty_;
      int offset = 0;
      if (from > 0) {
        const size_t p = static_cast<size_t>(from) - 1;
        // A top includes half the spacing, which is taken off to get back to the start of the
        // slot. With spacing 10, a previous top of 5 and a height of 20, the offset is 30 and the
        // next top 35.
        offset = tops_[p] - spacing_ / 2 + StdHeight(items_[p]) + spacing_;
      }
      for (int i = from; i < count; ++i) {
        const size_t k = static_cast<size_t>(i);
        lefts_[k] = margin_ / 2;
        tops_[k] = offset + spacing_ / 2;
        if (tops_[k] >= limit) {
          HideItem(i);
        }
        offset += StdHeight(items_[k]) + spacing_;
      }
      total = offset + (extra_page ? view_size_.height() : 0);
    } else {
      const int row = item_size.height() + spacing_;
      const int vw = view_size_.width();
      columns_ = std::max(1, vw / std::max(1, item_size.width() + margin_));
      for (int i = first_dirty_; i < count; ++i) {
        const size_t k = static_cast<size_t>(i);
        const int c = i % columns_;
        // The width left over is shared among the gaps before, between and after the columns.
        // Three cells of 100 in a view of 320 leave 20, so they start at 5, 110 and 215.
        lefts_[k] =
            c * item_size.width() + (vw - columns_ * item_size.width()) * (c + 1) / (columns_ + 1);
        tops_[k] = (i / columns_) * row + spacing_ / 2;
        if (tops_[k] >= limit) {
          HideItem(i);
        }
      }
      // The division rounds up, so seven items in three columns take three rows.
      total = (extra_page ? view_size_.height() : 0) + row * ((count + columns_ - 1) / columns_);
    }
    if (total == total_) {
      break;
    }
    SetTotal(total);
    const QSize now = ViewSize();
    if (pass == kPasses - 1 || now == view_size_) {
      break;
    }
    // The bar came or went: every position depends on the width, so all are laid out again.
    view_size_ = now;
    first_dirty_ = 0;
  }
  if (settled) {
    const int pos = ScrollPos();
    const int end = LowerBound(pos + view_size_.height());
    const int dirty = first_dirty_;
    // Cleared before ShowRange, which calls back into UpdateLayout; the inner call finds nothing
    // dirty and stops the recursion.
    first_dirty_ = -1;
    // When the first changed item lies below the view, nothing on screen has moved and no item
    // needs placing.
    if (dirty < end) {
      // One row is stepped back to include items that start above the view but may reach into it.
      // With tops 0, 20, 40 and 60, no spacing and a position of 30, the search gives 2 and the
      // range starts at 1.
      ShowRange(LowerBound(pos + spacing_ / 2) - columns_, end);
    }
  }
  if (restore_anchor) {
    EndUpdate();
  }
  --layout_depth_;
}

void ListView::PlaceItem(int i) {
  const size_t k = static_cast<size_t>(i);
  QWidget* item = items_[k];
  const int pos = ScrollPos();
  // In a column the half spacing held in the top is taken off again, so the item sits at the start
  // of its slot with the whole gap below it. A grid cell keeps it.
  const QRect r = GridMode() ? QRect(QPoint(lefts_[k], tops_[k] - pos), item_size)
                             : QRect(lefts_[k], tops_[k] - spacing_ / 2 - pos,
                                     std::max(0, view_size_.width() - margin_), StdHeight(item));
  // Frames of the list (its contents margins) keep their room; the items scroll inside it.
  const QRect contents = contentsRect();
  const QRect placed = r.translated(contents.topLeft());
  if (item->geometry() != placed) {
    item->setGeometry(placed);
  }
  ClipToFrames(*item, contents);
}

void ListView::ClipToFrames(QWidget& item, const QRect& contents) const {
  const QRect placed = item.geometry();
  if (contentsMargins().isNull() || contents.contains(placed)) {
    if (!item.mask().isEmpty()) {
      item.clearMask();
    }
    return;
  }
  // An item is a child of the list, not of a viewport: where it scrolls under a frame, only
  // its part inside the frames is drawn. An empty mask would show the whole item, so an item
  // wholly under the frames gets a mask outside itself.
  const QRect inside = contents.intersected(placed).translated(-placed.topLeft());
  // With the frame ending at y 10, an item at y -5 that is 30 high shows only its rows 15 to 29.
  const QRegion mask = inside.isEmpty() ? QRegion(-1, -1, 1, 1) : QRegion(inside);
  if (item.mask() != mask) {
    item.setMask(mask);
  }
}

void ListView::HideItem(int i) {
  QWidget* item = items_[static_cast<size_t>(i)];
  if (item->isHidden()) {
    return;
  }
  if (item == focused_) {
    PlaceItem(i);  // hiding it would move the keyboard focus: it only leaves the view
    return;
  }
  item->hide();
}

void ListView::ShowRange(int first, int end) {
  ++layout_depth_;
  // Finishes a pending layout first, so that the items below are placed by current positions.
  UpdateLayout(false);
  const int count = GetCount();
  first = std::max(first, 0);
  end = std::min(end, count);
  // The previous range is clamped to the count, since items may have been removed after it was
  // stored.
  for (int i = std::max(first_shown_, 0); i < std::min(shown_end_, count); ++i) {
    if (i < first || i >= end) {
      HideItem(i);
    }
  }
  first_shown_ = first;
  shown_end_ = end;
  for (int i = first; i < end; ++i) {
    PlaceItem(i);
    items_[static_cast<size_t>(i)]->show();
  }
  // After a user's scroll a new anchor is needed: the focused item if it is wholly in view, else
  // the one a row below the first shown, as that first row may be partly above the view.
  if (update_count_ == 0 && anchor_ == nullptr && count > 0) {
    const int focused = Find(focused_);
    const QRect view(contentsRect().topLeft(), view_size_);
    if (focused >= 0 && focused_->isVisible() && view.contains(focused_->geometry())) {
      SetAnchor(focused);
    } else {
      SetAnchor(std::max(0, std::min(count - 1, first_shown_ + columns_)));
    }
  }
  --layout_depth_;
}

void ListView::EndUpdate() {
  if (--update_count_ > 0 || anchor_ == nullptr) {
    // An EndUpdate without its BeginUpdate must not leave the count below zero, or the next update
    // would end too early.
    update_count_ = std::max(update_count_, 0);
    return;
  }
  const int focused = ItemContaining(QApplication::focusWidget());
  if (focused >= 0) {
    QWidget* item = items_[static_cast<size_t>(focused)];
    if (!item->visibleRegion().isEmpty()) {
      anchor_ = item;
      anchor_offset_ = std::min(anchor_offset_, view_size_.height() - item->height());
    }
  }
  if (anchor_offset_ == INT_MAX) {
    return;
  }
  // An anchor at top 205 with offset 5 belongs to position 200. If the items above it grow by 30,
  // its top becomes 235 and the list scrolls to 230.
  const int target = tops_[static_cast<size_t>(Find(anchor_))] - anchor_offset_;
  if (target != ScrollPos()) {
    ScrollTo(target);
  }
}

void ListView::ScrollTo(int position) {
  own_scroll_ = true;
  bar_->setValue(position);
  own_scroll_ = false;
}

void ListView::UserScroll(int position) { bar_->setValue(position); }

void ListView::OnScroll() {
  // A change counts as the user's only if neither ScrollTo nor SetTotal is making it and no update
  // is open.
  const bool user = !own_scroll_ && update_count_ == 0;
  if (user) {
    anchor_ = nullptr;
    anchor_offset_ = INT_MAX;
  }
  // The positions must be current before LowerBound searches them.
  UpdateLayout(false);
  const int pos = ScrollPos();
  ShowRange(LowerBound(pos + spacing_ / 2) - columns_, LowerBound(pos + view_size_.height()));
  // SetAnchor replaces INT_MAX and runs the callback itself, so it is called here only when
  // ShowRange chose no anchor.
  if (user && anchor_offset_ == INT_MAX && WhenViewChange) {
    WhenViewChange();
  }
}

void ListView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FitView();
}

void ListView::FitView() {
  const int bw = bar_->sizeHint().width();
  const QRect contents = contentsRect();
  // QRect::right() is the last column inside, hence the 1 added. The bar is placed before the size
  // check, since frames can shift without changing the room.
  bar_->setGeometry(contents.right() + 1 - bw, contents.top(), bw, std::max(0, contents.height()));
  const QSize now = ViewSize();
  if (now == view_size_) {
    return;
  }
  BeginUpdate();
  const bool taller_or_lower = now.height() != view_size_.height();
  view_size_ = now;
  if (taller_or_lower) {
    // The scrollable range follows the page even when the items keep their heights.
    SetTotal(total_);
  }
  first_dirty_ = 0;
  UpdateLayout(false);
  EndUpdate();
}

void ListView::OnItemAction(QWidget* control) {
  // The report was caused by the layout now running, which has already measured the item.
  if (layout_depth_ > 0) {
    return;
  }
  const int index = ItemContaining(control);
  if (index < 0) {
    return;
  }
  first_dirty_ = MinDirty(first_dirty_, index);
  ScheduleLayout();
  NotifySizeChange();
}

void ListView::OnChildRemoved(QObject* child) {
  // The child may be half destroyed: it serves only as a key here.
  const auto it = index_.find(child);
  if (it == index_.end()) {
    return;
  }
  const int index = it->second;
  index_.erase(it);
  const bool was_anchor = anchor_ == child;
  if (focused_ == child) {
    focused_ = nullptr;
  }
  items_.erase(items_.begin() + index);
  tops_.erase(tops_.begin() + index);
  lefts_.erase(lefts_.begin() + index);
  Renumber(index);
  if (was_anchor) {
    anchor_ = nullptr;
    // The item that moved into the gap takes over as anchor, or the new last one. In an empty list
    // index 0 is out of range and SetAnchor clears the anchor.
    SetAnchor(std::max(0, std::min(index, GetCount() - 1)));
  }
  first_dirty_ = MinDirty(first_dirty_, index);
  if (items_.empty()) {
    // UpdateLayout returns at once for an empty list, so the range has to be reset here.
    SetTotal(0);
    first_dirty_ = -1;
  }
  UpdateLayout(false);
}

void ListView::OnFocusChanged(QWidget* old_focus, QWidget* now) {
  if (now != nullptr && isAncestorOf(now)) {
    const int index = ItemContaining(now);
    QWidget* item = index >= 0 ? items_[static_cast<size_t>(index)] : nullptr;
    if (item == focused_) {
      return;
    }
    focused_ = item;
    if (item != nullptr) {
      if (scroll_focus_into_view) {
        ScrollIntoView(item);
      }
      if (anchor_ != item) {
        SetAnchor(index);
      }
    }
    return;
  }
  // Focus that moves elsewhere in the same window clears the focused item; when it goes to another
  // window or to nothing, the item is remembered.
  if (old_focus != nullptr && isAncestorOf(old_focus) && now != nullptr &&
      window()->isAncestorOf(now)) {
    focused_ = nullptr;
  }
}

void ListView::ScrollIntoView(QWidget* control) {
  const int index = Find(control);
  if (index < 0) {
    return;
  }
  const int top = tops_[static_cast<size_t>(index)];
  const int h = StdHeight(control);
  const int pos = ScrollPos();
  const int vh = view_size_.height();
  if (top >= pos && h <= vh) {
    if (top + h > pos + vh) {
      // Brings the end of the item's slot to the lower edge. With spacing 10, a view of 100, top
      // 205 and height 20, the slot ends at 230 and the position becomes 130.
      ScrollTo(top + h + spacing_ - spacing_ / 2 - vh);
    }
    return;
  }
  // Items above the view or taller than it are aligned by their start instead.
  ScrollTo(top - spacing_ / 2);
}

void ListView::FocusItem(int index) {
  QWidget* item = items_[static_cast<size_t>(index)];
  ScrollIntoView(item);
  // An item outside the shown range is hidden, and Qt gives keyboard focus only to a visible
  // widget.
  item->show();
  item->setFocus(Qt::OtherFocusReason);
}

void ListView::keyPressEvent(QKeyEvent* event) {
  if (items_.empty()) {
    event->ignore();
    return;
  }
  const int page = bar_->pageStep();
  int step = 0;
  event->accept();
  switch (event->key()) {
    case Qt::Key_PageUp:
      UserScroll(ScrollPos() - page);
      return;
    case Qt::Key_PageDown:
      UserScroll(ScrollPos() + page);
      return;
    case Qt::Key_End:
      FocusItem(GetCount() - 1);
      return;
    case Qt::Key_Home:
      FocusItem(0);
      return;
    case Qt::Key_Left:
      step = -1;
      break;
    case Qt::Key_Right:
      step = 1;
      break;
    case Qt::Key_Up:
      // A column has columns_ equal to 1, so there Up and Down do the same as Left and Right.
      step = -columns_;
      break;
    case Qt::Key_Down:
      step = columns_;
      break;
    default:
      event->ignore();
      return;
  }
  const int current = ItemContaining(QApplication::focusWidget());
  if (current < 0) {
    event->ignore();
    return;
  }
  const int target = current + step;
  if (target >= 0 && target < GetCount()) {
    FocusItem(target);
  }
}

void ListView::MouseWheel(int delta) {
  QWidget* focus = QApplication::focusWidget();
  if (focus != this && (focus == nullptr || !isAncestorOf(focus))) {
    setFocus(Qt::MouseFocusReason);
  }
  const int row = (item_size.height() > 0 ? item_size.height() : 30) + spacing_;
  // A wheel notch is 120 units and moves one row: with a row of 40, a delta of -120 scrolls 40
  // down.
  UserScroll(ScrollPos() - delta * row / 120);
}

void ListView::wheelEvent(QWheelEvent* event) {
  MouseWheel(event->angleDelta().y());
  event->accept();
}

bool ListView::eventFilter(QObject* watched, QEvent* event) {
  // An item's wheel goes to the item first and then scrolls the list.
  if (event->type() == QEvent::Wheel && index_.count(watched) != 0) {
    // Calling event() directly bypasses this filter, and returning true below keeps Qt from
    // delivering the same wheel event to the item again.
    watched->event(event);  // public on QObject
    MouseWheel(static_cast<QWheelEvent*>(event)->angleDelta().y());
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

bool ListView::event(QEvent* event) {
  if (event->type() == QEvent::ChildRemoved) {
    OnChildRemoved(static_cast<QChildEvent*>(event)->child());
  } else if (event->type() == QEvent::ContentsRectChange) {
    FitView();  // a frame came or went
  }
  return QWidget::event(event);
}

}  // namespace ctrls
