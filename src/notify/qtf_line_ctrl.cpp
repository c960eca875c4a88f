/*
 * Builds the small widgets of a notification control: a click area, a frameless rich-text line and
 * an image label still without a picture, each owned by the Qt parent passed in.
 */
#include "notify/qtf_line_ctrl.h"

#include "ui/rich_text_view.h"

#include <QLabel>
#include <QMouseEvent>

namespace jwtalk {

ClickArea::ClickArea(QWidget* parent, std::function<void()> on_click)
    : QWidget(parent), on_click_(std::move(on_click)) {
  setCursor(Qt::PointingHandCursor);
}

void ClickArea::mouseReleaseEvent(QMouseEvent* event) {
  // Pressing, dragging off the area and letting go there cancels the click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    on_click_();
  }
}

ui::RichTextView* MakeQtfLineCtrl(QWidget* parent, const QRect& rect, const std::string& qtf) {
  auto* text = new ui::RichTextView(parent);
  text->setFrameShape(QFrame::NoFrame);
  text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The viewport fills its own background apart from the frame.
  text->viewport()->setAutoFillBackground(false);
  text->setGeometry(rect);
  text->SetQtf(qtf);
  return text;
}

QLabel* MakeHeadImageCtrl(QWidget* parent, const QRect& rect) {
  auto* head = new QLabel(parent);
  head->setGeometry(rect);
  return head;
}

}  // namespace jwtalk
