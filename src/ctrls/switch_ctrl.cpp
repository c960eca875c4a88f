/*
 * Draws and tracks a vertical list of exclusive choices. cases_ holds the texts, while index_,
 * hot_ and pushed_ hold the chosen, hovered and pressed lines, with -1 for none. Painting and hit
 * testing share LineHeight, which depends on style and font, so a change of either must also call
 * updateGeometry. The mouse handlers turn a point into a line with CaseAt, and only a completed
 * click reaches WhenAction.
 */
#include "ctrls/switch_ctrl.h"

#include "ctrls/look_painter.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>

namespace ctrls {
namespace {

constexpr int kTextGap = 4;

}  // namespace

Switch::Switch(QWidget* parent) : QWidget(parent), style_(&Style::StyleDefault()) {
  // Without tracking, Qt sends moves only while a button is down, and hover would not show.
  setMouseTracking(true);
}

void Switch::SetStyle(const Style* style) {
  style_ = style != nullptr ? style : &Style::StyleDefault();
  updateGeometry();
  update();
}

void Switch::SetFont(const QFont& font) {
  setFont(font);
  updateGeometry();
  update();
}

void Switch::Add(const QString& text) {
  cases_.push_back(text);
  if (index_ < 0) index_ = 0;
  updateGeometry();
  update();
}

void Switch::SetLabel(const QString& lines) {
  cases_.clear();
  index_ = -1;
  for (const QString& line : lines.split(QLatin1Char('\n'))) Add(line);
}

void Switch::SetIndex(int index) {
  // An index past the end is ignored, not clamped, and WhenAction does not run: it reports only
  // clicks.
  if (index < -1 || index >= count() || index == index_) return;
  index_ = index;
  update();
}

int Switch::LineHeight() const {
  const int mark = style_->pressed[0].IsEmpty() ? 16 : style_->pressed[0].image.height();
  return std::max({style_->linecy, fontMetrics().height() + 2, mark});
}

QRect Switch::CaseRect(int index) const {
  return {0, index * LineHeight(), width(), LineHeight()};
}

int Switch::CaseAt(const QPoint& point) const {
  const int line = point.y() / std::max(1, LineHeight());
  return point.y() >= 0 && line < count() ? line : -1;
}

QSize Switch::sizeHint() const {
  int text = 0;
  for (const QString& label : cases_) text = std::max(text, fontMetrics().horizontalAdvance(label));
  return {LineHeight() + kTextGap + text + 2, LineHeight() * std::max(1, count())};
}

void Switch::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  if (style_->bg.isValid()) painter.fillRect(rect(), style_->bg);
  for (int i = 0; i < count(); ++i) {
    const QRect line = CaseRect(i);
    const int state = !isEnabled() ? 3 : i == pushed_ ? 2 : i == hot_ ? 1 : 0;
    const auto& marks = i == index_ ? style_->pressed : style_->unpressed;
    const ui::SpotImage& mark = marks[static_cast<size_t>(state)];
    int text_left = 0;
    if (!mark.IsEmpty()) {
      // Dividing by the pixel ratio gives the size in widget units, so a high-density image is not
      // drawn enlarged.
      const QSize size = mark.image.size() / mark.image.devicePixelRatio();
      painter.drawImage(QRect(QPoint(0, line.center().y() - size.height() / 2), size), mark.image);
      text_left = size.width() + kTextGap;
    } else {  // the platform's own radio mark
      QStyleOptionButton option;
      option.initFrom(this);
      const int side = style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, &option, this);
      option.rect = QRect(0, line.center().y() - side / 2, side, side);
      option.state |= i == index_ ? QStyle::State_On : QStyle::State_Off;
      if (i == hot_) option.state |= QStyle::State_MouseOver;
      style()->drawPrimitive(QStyle::PE_IndicatorRadioButton, &option, &painter, this);
      text_left = side + kTextGap;
    }
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                   QPalette::WindowText));
    painter.drawText(line.adjusted(text_left, 0, 0, 0),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic,
                     cases_[static_cast<size_t>(i)]);
  }
}

void Switch::mouseMoveEvent(QMouseEvent* event) {
  const int hot = CaseAt(event->position().toPoint());
  if (hot != hot_) {
    hot_ = hot;
    update();
  }
}

void Switch::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  pushed_ = CaseAt(event->position().toPoint());
  update();
}

void Switch::mouseReleaseEvent(QMouseEvent* event) {
  const int released = CaseAt(event->position().toPoint());
  // A click counts only when press and release fall on the same line, so dragging off cancels it;
  // a click on the chosen case changes nothing.
  const bool chosen = released >= 0 && released == pushed_ && released != index_;
  pushed_ = -1;
  if (chosen) {
    index_ = released;
    // index_ and pushed_ are already updated here, so the callback sees the new choice. It must
    // not delete the control, which is still used below.
    if (WhenAction) WhenAction(index_);
  }
  update();
}

void Switch::leaveEvent(QEvent* /*event*/) {
  hot_ = -1;
  update();
}

}  // namespace ctrls
