/*
 * Shows and edits a value held in two flags, the button's checked state and null_, which SetData
 * and nextCheckState pair with checked = false. Each paint picks an image by two indexes,
 * ImageGroup for the value and GetVisualState for disabled, pressed and hover, and ImageOf turns
 * them into the style's image or one drawn by StockOptionImage. The text and focus rectangle are
 * placed from an image width. No image is cached, so a new value or hover needs only a repaint.
 */
#include "ctrls/option.h"

#include <QPainter>
#include <QStyleOptionFocusRect>

namespace ctrls {

QImage StockOptionImage(int group, int visual_state) {
  const bool is_switch = group >= 3;
  QImage image(is_switch ? QSize(26, 14) : QSize(13, 13), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const bool disabled = visual_state == 3;
  const QColor edge = disabled ? QColor(170, 170, 170) : visual_state == 1 ? QColor(51, 102, 204)
                                                                           : QColor(112, 112, 112);
  const QColor paper = visual_state == 2 ? QColor(220, 228, 240)
                                         : disabled ? QColor(240, 240, 240) : QColor(Qt::white);
  const QColor mark = disabled ? QColor(160, 160, 160) : QColor(34, 68, 136);
  if (is_switch) {
    const bool on = group == 4;
    p.setPen(edge);
    p.setBrush(on && !disabled ? QColor(51, 102, 204) : paper);
    // The half-pixel inset centres the one-pixel pen on whole pixels, keeping straight edges sharp
    // under antialiasing. The knob spans 1.5 to 12.5 when off and 13.5 to 24.5 when on, one pixel
    // inside either end of the track.
    p.drawRoundedRect(QRectF(0.5, 0.5, 25, 13), 6.5, 6.5);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(on ? 13.5 : 1.5, 1.5, 11, 11));
    return image;
  }
  p.setPen(edge);
  p.setBrush(paper);
  p.drawRect(QRectF(0.5, 0.5, 12, 12));
  if (group == 1) {
    p.setPen(QPen(mark, 2));
    p.drawPolyline(QPolygonF({QPointF(3, 6.5), QPointF(5.5, 9), QPointF(10, 3.5)}));
  } else if (group == 2) {
    p.fillRect(QRectF(3.5, 3.5, 6, 6), mark);
  }
  return image;
}

Option::Option(QWidget* parent) : QAbstractButton(parent), style_(&Style::StyleDefault()) {
  // setChecked has no effect on a button that is not checkable, so SetData depends on this.
  setCheckable(true);
  setAttribute(Qt::WA_Hover);
  setFocusPolicy(Qt::TabFocus);
}

void Option::SetStyle(const Style* style) {
  style_ = style != nullptr ? style : &Style::StyleDefault();
  updateGeometry();
  update();
}

void Option::SetData(const QVariant& value) {
  // Set before setChecked, so a slot on toggled() that calls GetData already reads the new value.
  // Going from 0 to null leaves the checked state as it was, hence the explicit update below.
  null_ = value.isNull();
  setChecked(!null_ && value.toInt() != 0);
  update();
}

QVariant Option::GetData() const {
  if (null_) return QVariant();
  return isChecked() ? 1 : 0;
}

void Option::nextCheckState() {
  // 0 -> 1 -> null (three-state) -> 0, as the framework's option cycles.
  if (three_state_ && isChecked() && !null_) {
    null_ = true;
    setChecked(false);
    return;
  }
  if (null_) {
    null_ = false;
    setChecked(false);
    return;
  }
  setChecked(!isChecked());
}

int Option::GetVisualState() const {
  // The first match wins: a disabled box under the mouse gives 3, and a held one gives 2 although
  // it is hovered too.
  if (!isEnabled()) return 3;
  if (isDown()) return 2;
  if (underMouse()) return 1;
  return 0;
}

int Option::ImageGroup() const {
  if (switch_look_) {
    return (null_ || isChecked()) ? 4 : 3;
  }
  // With three_state_ off and not_null_ on, null falls through to 0 and looks unselected, while
  // GetData still returns null.
  if (null_ && (three_state_ || !not_null_)) return 2;
  return (!null_ && isChecked()) ? 1 : 0;
}

QImage Option::ImageOf(int group, int visual_state) const {
  // The order must match the numbers ImageGroup returns, as group indexes this array without a
  // range check.
  const std::array<ui::SpotImage, 4>* groups[] = {&style_->unselected, &style_->selected,
                                                  &style_->complex, &style_->switch0,
                                                  &style_->switch1};
  const ui::SpotImage& skin = (*groups[group])[visual_state];
  return skin.IsEmpty() ? StockOptionImage(group, visual_state) : skin.image;
}

QSize Option::sizeHint() const {
  const QImage image = ImageOf(0, 0);
  const QFontMetrics metrics(font());
  QString plain = text();
  plain.remove(QLatin1Char('&'));
  return {metrics.horizontalAdvance(plain) + image.width() + 4,
          std::max(metrics.height(), image.height()) + 2};
}

void Option::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (!transparent_) {
    p.fillRect(rect(), palette().window());
  }
  const int state = GetVisualState();
  const QImage image = ImageOf(ImageGroup(), state);
  p.drawImage(0, (height() - image.height()) / 2, image);
  // The text starts after the selected group's normal image, whichever image is drawn (the
  // switch group's own for the switch look: the stock switch is wider than the box).
  const int image_width = ImageOf(switch_look_ ? 4 : 1, 0).width();
  const int x = image_width + 4;
  const int lower = image_width == 16 ? 1 : 0;
  const QColor ink = state == 3 ? style_->text.disabled : style_->text.normal;
  p.setPen(ink.isValid() ? ink : palette().color(QPalette::WindowText));
  p.setFont(font());
  const QRect text_rect(x, lower, width() - x, height());
  p.drawText(text_rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, text());
  if (hasFocus()) {
    QStyleOptionFocusRect option;
    option.initFrom(this);
    QString plain = text();
    plain.remove(QLatin1Char('&'));
    const int w = fontMetrics().horizontalAdvance(plain);
    // Two pixels of room on each side of the text: with a 13-pixel image and 40 pixels of text,
    // the text starts at 17 and the rectangle at 15, 44 wide.
    option.rect = QRect(image_width + 2, (height() - fontMetrics().height()) / 2 - 1, w + 4,
                        fontMetrics().height() + 2);
    QWidget::style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &p, this);
  }
}

void Option::enterEvent(QEnterEvent* event) {
  QAbstractButton::enterEvent(event);
  update();
}

void Option::leaveEvent(QEvent* event) {
  QAbstractButton::leaveEvent(event);
  update();
}

}  // namespace ctrls
