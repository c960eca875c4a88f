/*
 * Keeps a row of tab buttons, one of them current, and places them along a strip beside a shared
 * page area. Inserting, removing, activating and resizing lead to LayoutTabs, which the base
 * leaves empty. In TabsCtrl it has GetTabRects compute the rectangles and settle the scroll
 * offset, then PlaceTab moves or glides each tab there. Tab::index must match the position in
 * tabs_, which Renumber restores after a change.
 */
#include "ctrls/tabs_ctrl.h"

#include "ctrls/animator.h"
#include "ctrls/look_painter.h"
#include "ui/ctrl_pos.h"

#include <QApplication>
#include <QPainter>

#include <algorithm>
#include <numeric>

namespace ctrls {

namespace {

// A margin record keeps its widths in the rectangle's edges (left, top, right, bottom).
QRect Deflate(const QRect& r, const QRect& m) {
  // Edges left 4, top 2, right 4, bottom 0 turn 100 x 30 at the origin into 92 x 28 at (4, 2).
  // Negative edges enlarge the rectangle.
  return r.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
}

QString PlainLabel(const QAbstractButton& button) {
  QString plain = button.text();
  plain.remove(QLatin1Char('&'));
  return plain;
}

}  // namespace

TabsBase::Tab::Tab(TabsBase* owner, int index) : Button(owner), index(index), owner_(owner) {}

void TabsBase::Tab::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    return;
  }
  pressed_ = true;
  dragged_ = false;
  press_pos_ = event->position().toPoint();
  owner_->SetActiveTab(index);
}

void TabsBase::Tab::mouseMoveEvent(QMouseEvent* event) {
  if (!pressed_ || dragged_ || !(event->buttons() & Qt::LeftButton)) {
    return;
  }
  if ((event->position().toPoint() - press_pos_).manhattanLength() <
      QApplication::startDragDistance()) {
    return;
  }
  dragged_ = true;
  if (owner_->WhenDrag) owner_->WhenDrag(this);
}

void TabsBase::Tab::mouseReleaseEvent(QMouseEvent*) { pressed_ = false; }

TabsBase::TabsBase(QWidget* parent) : QWidget(parent), page_area_(new QWidget(this)) {}

TabsBase::~TabsBase() {
  std::vector<Tab*> tabs;
  tabs.swap(tabs_);
  for (Tab* tab : tabs) {
    delete tab;
  }
}

const skin::ButtonStyle& TabsBase::GetTabLook(bool) const {
  return skin::ButtonStyle::StyleNormal();
}

void TabsBase::StackAfter(QWidget* widget, QWidget* after) {
  // Qt keeps child widgets in stacking order, the later on top. Going under the next widget above
  // `after` therefore puts it directly over `after`; with none above, or `after` not a child, it
  // goes to the top.
  const QObjectList& order = children();
  const auto at = std::find(order.begin(), order.end(), after);
  for (auto it = at == order.end() ? order.end() : at + 1; it != order.end(); ++it) {
    if (*it != widget && (*it)->isWidgetType()) {
      widget->stackUnder(static_cast<QWidget*>(*it));
      return;
    }
  }
  widget->raise();
}

void TabsBase::Renumber() {
  for (size_t i = 0; i < tabs_.size(); ++i) {
    tabs_[i]->index = static_cast<int>(i);
  }
}

TabsBase::Tab* TabsBase::InsertTab(int index) {
  index = std::clamp(index, 0, GetCount());
  auto* tab = new Tab(this, index);
  StackAfter(tab, index > 0 ? tabs_[static_cast<size_t>(index) - 1] : page_area_);
  tabs_.insert(tabs_.begin() + index, tab);
  Renumber();
  tab->show();
  if (current_ != nullptr) {
    tab->SetStyle(&GetTabLook(false));
    LayoutTabs();
  } else {
    SetActiveTab(0);
  }
  return tab;
}

void TabsBase::RemoveTab(int index) {
  if (index < 0 || index >= GetCount()) {
    return;
  }
  Tab* tab = tabs_[static_cast<size_t>(index)];
  // The page outlives its tab, so it is hidden and released from the page area, unless it has been
  // given another parent since.
  if (tab->page != nullptr && tab->page->parentWidget() == page_area_) {
    tab->page->hide();
    tab->page->setParent(nullptr);
  }
  tabs_.erase(tabs_.begin() + index);
  delete tab;  // clears current_ and previous_ when they pointed at it
  Renumber();
  // When the current tab went, the one that moved into its index takes over, or else the last:
  // removing index 2 of 3 activates 1.
  if (current_ == nullptr && !tabs_.empty()) {
    SetActiveTab(std::min(index, GetCount() - 1));
  } else {
    LayoutTabs();
  }
}

void TabsBase::SetActiveTab(int index) {
  if (current_ != nullptr && current_->index == index) {
    return;
  }
  if (index < 0 || index >= GetCount()) {
    return;
  }
  if (Tab* old = current_) {
    old->SetStyle(&GetTabLook(false));
    if (old->companion != nullptr) old->companion->hide();
    if (old->page != nullptr) old->page->hide();
    // The old tab returns above its left neighbour. Tab 0 needs no move, as its place is directly
    // above the page area, where the current tab is put.
    if (old->index > 0) {
      StackAfter(old, tabs_[static_cast<size_t>(old->index) - 1]);
    }
    previous_ = old;
  }
  Tab* tab = tabs_[static_cast<size_t>(index)];
  current_ = tab;
  tab->SetStyle(&GetTabLook(true));
  if (tab->companion != nullptr) tab->companion->show();
  StackAfter(tab, page_area_);
  if (tab->page != nullptr) tab->page->show();
  LayoutTabs();
  // Runs last, so the callback sees the new tab styled, shown and laid out. Activating the current
  // tab again returns early and does not get here.
  if (WhenSet) WhenSet();
}

int TabsBase::FindTab(const QWidget* page) const {
  for (const Tab* tab : tabs_) {
    // A tab without a page holds null, so without this test a null argument would match it.
    if (page != nullptr && tab->page == page) {
      return tab->index;
    }
  }
  return -1;
}

void TabsBase::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayoutTabs();
}

TabsCtrl::TabsCtrl(QWidget* parent)
    : TabsBase(parent),
      style_(&Style::StyleDefault()),
      prev_(new ClickRepeatingCtrl<Button>(this)),
      next_(new ClickRepeatingCtrl<Button>(this)) {
  prev_->setText(QStringLiteral("<"));
  next_->setText(QStringLiteral(">"));
  prev_->WhenRepeat = [this] { ScrollPrev(); };
  next_->WhenRepeat = [this] { ScrollNext(); };
  prev_->hide();
  next_->hide();
  SetStyle(nullptr);
}

TabsCtrl::~TabsCtrl() {
  delete prev_;
  delete next_;
}

void TabsCtrl::SetStyle(const Style* style) {
  style_ = style != nullptr ? style : &Style::StyleDefault();
  for (Tab* tab : tabs()) {
    tab->SetStyle(&GetTabLook(tab == current()));
  }
  prev_->SetStyle(&style_->prev);
  next_->SetStyle(&style_->next);
  LayoutTabs();
  update();
}

const skin::ButtonStyle& TabsCtrl::GetTabLook(bool current) const {
  return current ? style_->selected : style_->normal;
}

bool TabsCtrl::Horizontal() const {
  return style_->dir == LayoutDirection::kTop || style_->dir == LayoutDirection::kBottom;
}

QRect TabsCtrl::StripBand() const {
  const int t = style_->tabs_height;
  const QRect r = rect();
  switch (style_->dir) {
    case LayoutDirection::kTop:
      return {r.left(), r.top(), r.width(), t};
    case LayoutDirection::kBottom:
      // QRect::bottom() is the last row inside, hence the + 1: height 200 and t 30 give rows 170
      // to 199.
      return {r.left(), r.bottom() + 1 - t, r.width(), t};
    case LayoutDirection::kLeft:
      return {r.left(), r.top(), t, r.height()};
    case LayoutDirection::kRight:
      return {r.right() + 1 - t, r.top(), t, r.height()};
  }
  return {};
}

// Lengths from the label texts: what is left over is shared out, or, when the texts do not
// fit, the short ones keep their length and the long ones share the rest.
void TabsCtrl::AutoLengths(int strip_length) {
  // GetTabRects must have set min_margin_ and ruled out an empty row, as n divides below.
  const std::vector<Tab*>& all = tabs();
  std::vector<int> natural(all.size());
  for (size_t i = 0; i < all.size(); ++i) {
    const QFontMetrics metrics(all[i]->font());
    natural[i] = metrics.horizontalAdvance(PlainLabel(*all[i]));
    all[i]->text_height = metrics.height();
  }
  const int total = std::accumulate(natural.begin(), natural.end(), 0);
  const int smallest = style_->tab_min_size;
  const int largest = std::max(smallest, style_->tab_max_size);
  int n = static_cast<int>(all.size());
  if (strip_length - 2 * min_margin_ - total > 0) {
    for (size_t i = 0; i < all.size(); ++i) {
      // Strip 300 with texts 40, 60 and 80 leaves 120, so each tab gets 40 more: 80, 100 and 120,
      // before the limits apply.
      all[i]->auto_width = std::clamp(natural[i] + (strip_length - total) / n, smallest, largest);
    }
    return;
  }
  std::vector<size_t> order(all.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return natural[a] < natural[b]; });
  int remaining = strip_length;
  for (size_t i : order) {
    // Works up from the shortest text: a tab takes its proportional share while the remaining room
    // could give its text length to every tab left, and otherwise an equal part of that room.
    // Strip 200 with texts 30, 100 and 170 gives 20, 90 and 90, before the limits apply. The
    // 64-bit product keeps the multiplication from overflowing.
    const int length = total <= 0 || remaining < n * natural[i]
                           ? remaining / n
                           : static_cast<int>(int64_t{natural[i]} * strip_length / total);
    all[i]->auto_width = std::clamp(length, smallest, largest);
    remaining -= all[i]->auto_width;
    --n;
  }
}

void TabsCtrl::GetTabRects(std::vector<QRect>& rects, QRect& view) {
  const Style& s = *style_;
  const bool horizontal = Horizontal();
  const QRect band = StripBand();
  const QRect strip = Deflate(band, s.tabs_margin);
  QRect page = rect();
  switch (s.dir) {
    case LayoutDirection::kTop: page.setTop(band.bottom() + 1); break;
    case LayoutDirection::kBottom: page.setBottom(band.top() - 1); break;
    case LayoutDirection::kLeft: page.setLeft(band.right() + 1); break;
    case LayoutDirection::kRight: page.setRight(band.left() - 1); break;
  }
  view = Deflate(page, s.view_margin);

  const QRect& sel = s.tab_sel_margin;
  const QRect& other = s.tab_margin;
  min_margin_ = horizontal ? std::min({sel.left(), sel.right(), other.left(), other.right()})
                           : std::min({sel.top(), sel.bottom(), other.top(), other.bottom()});
  rects.clear();
  const int count = GetCount();
  strip_length_ = horizontal ? strip.width() : strip.height();
  if (count == 0) {
    tab_length_ = 0;
    excess_ = 0;
    offset_ = 0;
    prev_->hide();
    next_->hide();
    return;
  }
  // At least one pixel a tab, whatever the skin's smallest length and the strip's width.
  tab_length_ =
      std::max(1, std::min(s.tab_max_size, std::max(s.tab_min_size, strip_length_ / count)));
  // Strip 500 with limits 40 to 100: 4 tabs get 100 each (125 cut to 100), 20 tabs get 40 each (25
  // raised to 40).
  const int length = tab_length_;
  const bool texts = s.different_width && horizontal;
  if (texts) {
    AutoLengths(strip_length_);
  }

  // For those 20 tabs excess_ is 500 - 800 = -300. offset_ runs from 0 at the start of the row
  // down to about excess_ at its end.
  excess_ = strip_length_ - count * length;
  const bool scrolling = excess_ < 0;
  prev_->setVisible(scrolling);
  next_->setVisible(scrolling);
  if (s.hide_outside_tab) {
    // Rounds to whole tabs, since cut-off ones are hidden: at length 40, -45 becomes -40 and -65
    // becomes -80. The loop then pulls an overshoot back: with excess_ -300, -360 becomes -320,
    // the first stop where the last tab is whole.
    offset_ = length * ((offset_ - length / 2) / length);
    while (offset_ <= excess_ - length) {
      offset_ += length;
    }
  } else if (offset_ < excess_) {
    offset_ = excess_;
  }
  // Also covers a row that fits, where the steps above may leave a positive offset_.
  if (offset_ >= 1) {
    offset_ = 0;
  }
  prev_->setEnabled(offset_ < 0);
  next_->setEnabled(excess_ < offset_);

  const int strip_start = horizontal ? strip.left() : strip.top();
  const int strip_end = strip_start + strip_length_;
  const bool backward = s.opposite_heading;
  const int direction = backward ? -1 : 1;
  int cursor = backward ? strip_end : strip_start;
  // From the far end the offset flips sign too: with a strip from 0 to 500, offset_ -40 and length
  // 40 put the first slot at 500, just out of sight.
  cursor += offset_ * direction;
  for (const Tab* tab : tabs()) {
    const int own = texts ? tab->auto_width : length;
    const int start = backward ? cursor - own : cursor;
    cursor += own * direction;
    const QRect slot = horizontal ? QRect(start, strip.top(), own, strip.height())
                                  : QRect(strip.left(), start, strip.width(), own);
    QRect r = Deflate(slot, tab == current() ? sel : other);
    if (s.hide_outside_tab && !strip.contains(slot)) {
      // An empty rectangle at the tab's centre hides a tab that would be cut off, and gives a
      // glide a point to shrink to.
      r = QRect(r.center(), QSize(0, 0));
    }
    rects.push_back(r);
  }
}

void TabsCtrl::PlaceTab(Tab& tab, const QRect& r) {
  const ui::PosAxis h{ui::PosAxis::Align::kLeft, r.left(), r.width()};
  const ui::PosAxis v{ui::PosAxis::Align::kLeft, r.top(), r.height()};
  if (ui::HorzPos(tab) == h && ui::VertPos(tab) == v && tab.geometry() == r) {
    return;
  }
  const auto set = [&tab, r] { ui::Pos(tab).LeftPos(r.left(), r.width()).TopPos(r.top(), r.height()); };
  if (!animate) {
    set();
    return;
  }
  // Two animators would pull the tab to different places; the new glide starts from wherever the
  // old one left it.
  DeleteAnimatorsOf(&tab);
  auto* motion = new MotionAnimator(&tab, EaseMotion);
  motion->SetParams(50, 10);
  motion->target = r;
  motion->from = tab.geometry().isEmpty() ? QRect(r.center(), QSize(0, 0)) : tab.geometry();
  motion->WhenFinish = [&tab, set] {
    set();
    tab.update();
  };
  motion->Start();
}

void TabsCtrl::LayoutTabs() {
  std::vector<QRect> rects;
  QRect view;
  GetTabRects(rects, view);
  for (int i = static_cast<int>(rects.size()) - 1; i >= 0; --i) {
    PlaceTab(*GetTab(i), rects[static_cast<size_t>(i)]);
  }
  page_area().setGeometry(view);
  const QRect band = StripBand();
  for (auto [button, pos] : {std::pair{prev_, &style_->prev_pos}, {next_, &style_->next_pos}}) {
    const auto [x0, x1] = CalcFramePos(pos->x, band.width());
    const auto [y0, y1] = CalcFramePos(pos->y, band.height());
    button->setGeometry(band.left() + x0, band.top() + y0, x1 - x0, y1 - y0);
    // Activating a tab restacks the row, so the buttons are raised above it again on each layout.
    button->raise();
  }
  update();
}

void TabsCtrl::ScrollPrev() {
  // This may leave the range; GetTabRects corrects it during the layout: -20 plus 40 gives 20,
  // which becomes 0.
  offset_ += tab_length_;
  LayoutTabs();
}

void TabsCtrl::ScrollNext() {
  offset_ -= tab_length_;
  LayoutTabs();
}

void TabsCtrl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect band = StripBand();
  PaintLook(painter, band, style_->tabs_bg);
  // Painted on the control itself, beneath the page area child, so it shows where the page leaves
  // its area unpainted.
  PaintLook(painter, page_area().geometry(), style_->view_bg);
}

}  // namespace ctrls
