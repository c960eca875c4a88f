/*
 * Draws a text field with a row of buttons at its right end and turns mouse events into button
 * actions. The mouse handlers keep the part under the pointer in hot_ and the pressed part in
 * pushed_, both found by ButtonAt; StateOf merges the two into a look index, which paintEvent
 * draws from. Hit testing, painting and the room left for the text share ButtonRect, so they agree
 * on where a button is.
 */
#include "ctrls/multi_button.h"

#include "ctrls/look_painter.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>

#include <algorithm>

namespace ctrls {

MultiButton::MultiButton(QWidget* parent) : QWidget(parent), style_(&Style::StyleDefault()) {
  // Without tracking, Qt sends moves only while a mouse button is held, and hot_ would miss plain
  // hovering.
  setMouseTracking(true);
}

void MultiButton::SetStyle(const Style* style) {
  // Null becomes the standard style here, so style_ is never null and the other methods use it
  // unchecked.
  style_ = style != nullptr ? style : &Style::StyleDefault();
  update();
}

void MultiButton::SetText(const QString& text) {
  text_ = text;
  update();
}

int MultiButton::AddButton(const QString& label, std::function<void()> action) {
  buttons_.push_back({label, std::move(action)});
  update();
  return button_count() - 1;
}

int MultiButton::ButtonWidth() const {
  // Without a style width, a control 22 high gets buttons 22 wide and one 10 high gets 16.
  return style_->stdwidth > 0 ? style_->stdwidth : std::max(height(), 16);
}

QRect MultiButton::ButtonRect(int index) const {
  const int width = ButtonWidth();
  const int border = style_->border;
  // Button 0 is the outermost, at the right edge.
  const int right = this->width() - border - style_->roff - index * width;
  // With a width of 200, border 1, roff 0 and buttons 20 wide, button 0 starts at 179 and button 1
  // at 159. Index -1 gives a left edge of 199, which paintEvent relies on to end the text when
  // there are no buttons.
  return {right - width, border, width, height() - 2 * border};
}

int MultiButton::ButtonAt(const QPoint& point) const {
  if (!rect().contains(point)) return -2;
  for (int i = 0; i < button_count(); ++i) {
    if (ButtonRect(i).contains(point)) return i;
  }
  return -1;
}

int MultiButton::StateOf(int part) const {
  if (!isEnabled()) return 3;
  if (pushed_ == part) return 2;
  // Over a button the field counts as hovered too: with hot_ 0 and nothing pushed, parts -1 and 0
  // give 1 and part 1 gives 0.
  return hot_ == part || (part == -1 && hot_ >= -1) ? 1 : 0;
}

QSize MultiButton::sizeHint() const {
  return {fontMetrics().horizontalAdvance(text_) + 8 + button_count() * ButtonWidth(),
          std::max(fontMetrics().height() + 6, 20)};
}

void MultiButton::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  const Style& s = *style_;
  const auto at = [](const auto& looks, int state) -> const ui::Look& {
    return looks[static_cast<size_t>(state)];
  };
  const int field_state = StateOf(-1);
  if (!at(s.look, field_state).IsNull()) {
    PaintLook(painter, rect(), at(s.look, field_state));
  } else {
    QStyleOptionFrame frame;
    frame.initFrom(this);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &frame, &painter, this);
  }
  PaintLookEdge(painter, rect(), at(s.edge, s.activeedge ? field_state : 0));
  for (int i = 0; i < button_count(); ++i) {
    const QRect r = ButtonRect(i);
    const int state = StateOf(i);
    const ui::Look& look = at(i == 0 ? s.right : s.rmiddle, state);
    if (!look.IsNull()) {
      PaintLook(painter, r, look);
    } else {
      QStyleOptionButton option;
      option.initFrom(this);
      option.rect = r;
      if (state == 2) option.state |= QStyle::State_Sunken;
      style()->drawPrimitive(QStyle::PE_PanelButtonTool, &option, &painter, this);
    }
    PaintLook(painter, QRect(r.left() - 1, r.top() + s.sepm, 1, r.height() - 2 * s.sepm), s.sep1);
    painter.setPen(s.monocolor[static_cast<size_t>(state)].isValid()
                       ? s.monocolor[static_cast<size_t>(state)]
                       : palette().color(QPalette::ButtonText));
    painter.drawText(r.translated(state == 2 ? s.pressoffset : QPoint()), Qt::AlignCenter,
                     buttons_[static_cast<size_t>(i)].label);
  }
  const QRect text_area(s.margin.left() + s.border + 3, 0,
                        ButtonRect(button_count() - 1).left() - s.margin.left() - s.border - 3,
                        height());
  painter.setPen(s.text.isValid() ? s.text : palette().color(QPalette::Text));
  painter.drawText(text_area, Qt::AlignLeft | Qt::AlignVCenter, text_);
}

void MultiButton::mouseMoveEvent(QMouseEvent* event) {
  const int hot = ButtonAt(event->position().toPoint());
  if (hot != hot_) {
    hot_ = hot;
    update();
  }
}

void MultiButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  pushed_ = ButtonAt(event->position().toPoint());
  update();
}

void MultiButton::mouseReleaseEvent(QMouseEvent* event) {
  const int released = ButtonAt(event->position().toPoint());
  // Cleared before the action runs, so a repaint during it, say under a dialog it opens, no longer
  // shows the button pushed.
  const int pushed = pushed_;
  pushed_ = -2;
  update();
  // Sliding off a button before the release cancels it; a press and release on the field, both -1,
  // runs nothing.
  if (released >= 0 && released == pushed && buttons_[static_cast<size_t>(released)].action) {
    buttons_[static_cast<size_t>(released)].action();
  }
}

void MultiButton::leaveEvent(QEvent* /*event*/) {
  hot_ = -2;
  update();
}

}  // namespace ctrls
