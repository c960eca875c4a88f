#include "feed/qtf_view.h"

#include "appdata/translation_catalogue.h"
#include "ui/ctrl_pos.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMouseEvent>
#include <QPalette>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>

namespace jwtalk {
namespace {

constexpr int kUnlaidWidth = 100;

}  // namespace

QtfView::QtfView(QWidget* parent) : ui::RichTextView(parent) {
  // Transparent: the panel behind shows through.
  viewport()->setAutoFillBackground(false);
  QPalette look = palette();
  look.setColor(QPalette::Base, Qt::transparent);
  setPalette(look);
  setReadOnly(true);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  WhenLayout = [this] { FitHeight(); };
}

QSize QtfView::GetStdSize() const {
  const int width = this->width() > 0 ? this->width() : kUnlaidWidth;
  const int frame = 2 * frameWidth();
  return QSize(width, GetHeight(std::max(width - frame, 1)) + frame);
}

void QtfView::FitHeight() {
  const int height = static_cast<int>(std::ceil(document()->size().height())) + 2 * frameWidth();
  const ui::PosAxis now = ui::VertPos(*this);
  const int top = now.align == ui::PosAxis::Align::kLeft ? now.a : y();
  const ui::PosAxis fitted{ui::PosAxis::Align::kLeft, top, height};
  if (fitted != now) {
    ui::Pos(*this).TopPos(top, height);
  }
}

void QtfView::DropSelection() {
  QTextCursor cursor = textCursor();
  if (!cursor.hasSelection()) {
    return;
  }
  cursor.setPosition(0);
  setTextCursor(cursor);  // repaints what the selection covered
}

void QtfView::focusOutEvent(QFocusEvent* event) {
  ui::RichTextView::focusOutEvent(event);
  if (!menu_open_) {
    DropSelection();
  }
}

void QtfView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    event->accept();
    RightDown(event->globalPosition().toPoint());
    return;
  }
  ui::RichTextView::mousePressEvent(event);
}

// The menu opens on the button press; the event Qt sends after it is not needed.
void QtfView::contextMenuEvent(QContextMenuEvent* event) {
  if (event->reason() == QContextMenuEvent::Mouse) {
    event->accept();
    return;
  }
  RightDown(event->globalPos());
}

void QtfView::RightDown(const QPoint& at) {
  menu_open_ = true;
  auto* menu = new QMenu(this);
  QAction* copy = menu->addAction(QString::fromStdString(appdata::Translate("Copy")));
  copy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
  connect(copy, &QAction::triggered, this, [this] { this->copy(); });
  // Once the menu is gone and the focus has moved where its closing sent it.
  connect(menu, &QMenu::aboutToHide, this, [this, menu] {
    menu->deleteLater();
    QMetaObject::invokeMethod(
        this, [this] { OnMenuClose(); }, Qt::QueuedConnection);
  });
  menu->popup(at);
}

void QtfView::OnMenuClose() {
  menu_open_ = false;
  // The menu gives the focus back to the window it belongs to; a click elsewhere while it was
  // open moved it on.
  const QWidget* focus = QApplication::focusWidget();
  if (focus == this || focus == window() ||
      (focus == nullptr && QApplication::activeWindow() == window())) {
    setFocus(Qt::OtherFocusReason);
  } else {
    DropSelection();
  }
}

}  // namespace jwtalk
