/*
 * Turns the skin's switches into QTreeWidget settings where Qt has one, and otherwise into flags
 * that the overridden paint, mouse, tooltip and search handlers read. The setters that change the
 * geometry lay the items out again, and those that change only the look repaint the viewport.
 */
#include "ctrls/tree_ctrl.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace ctrls {

TreeCtrl::TreeCtrl(QWidget* parent) : QTreeWidget(parent) {
  setHeaderHidden(true);
  setAutoExpandDelay(kAutoOpenDelayMs);
}

void TreeCtrl::SetLeftMargin(int pixels) {
  if (left_margin_ == pixels) return;
  left_margin_ = pixels;
  // A margin of the viewport keeps the mouse's item under it where it is painted.
  setViewportMargins(pixels, 0, 0, 0);
}

void TreeCtrl::NoBranch(bool on) {
  no_branch_ = on;
  setRootIsDecorated(!on);
  doItemsLayout();
}

void TreeCtrl::NoFocus(bool on) {
  no_focus_ = on;
  viewport()->update();
}

void TreeCtrl::WholeLineSelection(bool on) {
  whole_line_ = on;
  setAllColumnsShowFocus(on);
  doItemsLayout();
}

void TreeCtrl::NoDnDInsert(bool on) {
  setDropIndicatorShown(!on);
  setDragDropOverwriteMode(on);
  viewport()->update();
}

void TreeCtrl::NoCursor(bool on) {
  no_cursor_ = on;
  // The invalid index passes the test in currentChanged, so the base class still sees the old
  // cursor go.
  if (on) setCurrentIndex(QModelIndex());
}

void TreeCtrl::NoRoot(bool on) {
  QTreeWidgetItem* root = topLevelItem(0);
  // The root item is looked up at the time of the call: on a tree that is still empty, switching
  // on leaves the whole tree showing.
  setRootIndex(on && root != nullptr ? indexFromItem(root) : QModelIndex());
  doItemsLayout();
}

void TreeCtrl::NoBackground(bool on) {
  no_background_ = on;
  viewport()->setAutoFillBackground(!on);
  QPalette palette = this->palette();
  // A default-constructed QPalette holds the application's colours, so switching off brings back
  // the application's base colour, not one set on this tree before.
  if (on) palette.setColor(QPalette::Base, Qt::transparent);
  else palette.setColor(QPalette::Base, QPalette().color(QPalette::Base));
  setPalette(palette);
  setFrameShape(on ? NoFrame : StyledPanel);
  viewport()->update();
}

void TreeCtrl::MouseMoveCursor(bool on) {
  mouse_move_cursor_ = on;
  // Without a pressed button, Qt sends mouse moves only while tracking is on, and mouseMoveEvent
  // depends on them.
  setMouseTracking(on);
}

void TreeCtrl::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                       const QModelIndex& index) const {
  QStyleOptionViewItem row = option;
  if (no_focus_) row.state &= ~QStyle::State_HasFocus;
  if (whole_line_) row.showDecorationSelected = true;
  QTreeWidget::drawRow(painter, row, index);
}

void TreeCtrl::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const {
  if (!no_branch_) QTreeWidget::drawBranches(painter, rect, index);
}

void TreeCtrl::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  if (no_cursor_ && current.isValid()) {
    // This call re-enters currentChanged with an invalid index, which fails the test above and
    // reaches the base class, so the recursion ends after one level.
    setCurrentIndex(QModelIndex());
    return;
  }
  QTreeWidget::currentChanged(current, previous);
}

void TreeCtrl::mouseMoveEvent(QMouseEvent* event) {
  if (mouse_move_cursor_ && !no_cursor_) {
    const QModelIndex under = indexAt(event->position().toPoint());
    if (under.isValid() && under != currentIndex()) setCurrentIndex(under);
  }
  QTreeWidget::mouseMoveEvent(event);
}

bool TreeCtrl::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    QTreeWidgetItem* item = itemAt(help->pos());
    if (!popup_ex_ || item == nullptr) {
      QToolTip::hideText();
      return true;
    }
    const QRect shown = visualItemRect(item);
    const QString text = item->text(0);
    // An item starting at 40 with a text 180 wide ends at 220, so in a viewport of 200 it is
    // clipped and gets the pop-up.
    if (shown.left() + fontMetrics().horizontalAdvance(text) > viewport()->width()) {
      QToolTip::showText(help->globalPos(), text, viewport(), shown);
    }
    return true;
  }
  return QTreeWidget::viewportEvent(event);
}

void TreeCtrl::keyboardSearch(const QString& search) {
  if (accel_) QTreeWidget::keyboardSearch(search);
}

}  // namespace ctrls
