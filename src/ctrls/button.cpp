#include "ctrls/button.h"

#include "ctrls/look_painter.h"

#include <QPainter>
#include <QStyleOptionFocusRect>

namespace ctrls {

Button::Button(QWidget* parent) : QAbstractButton(parent), style_(&Style::StyleNormal()) {
  setAttribute(Qt::WA_Hover);
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (WhenAction) WhenAction();
  });
}

void Button::SetStyle(const Style* style) {
  style_ = style != nullptr ? style : &Style::StyleNormal();
  update();
}

void Button::SetImage(const QImage& image) {
  image_ = image;
  updateGeometry();
  update();
}

int Button::GetVisualState() const {
  if (!isEnabled()) return kDisabled;
  if (isDown()) return kPressed;
  if (underMouse()) return kHot;
  return kNormal;
}

QSize Button::sizeHint() const {
  const QFontMetrics metrics(font());
  QString plain = text();
  plain.remove(QLatin1Char('&'));
  const int w = metrics.horizontalAdvance(plain) + (image_.isNull() ? 0 : image_.width() + 4);
  return {w + 16, std::max(metrics.height(), image_.height()) + 8};
}

QColor Button::InkOf(int visual_state) const {
  const QColor ink = style_->textcolor[visual_state];
  return ink.isValid() ? ink : palette().color(visual_state == kDisabled ? QPalette::Disabled
                                                                          : QPalette::Active,
                                               QPalette::ButtonText);
}

void Button::PaintLabel(QPainter& painter, const QRect& area, int visual_state) const {
  QRect r = area;
  if (visual_state == kPressed) {
    r.translate(style_->pressoffset);
  }
  const QFontMetrics metrics(font());
  QString plain = text();
  plain.remove(QLatin1Char('&'));
  const int text_width = plain.isEmpty() ? 0 : metrics.horizontalAdvance(plain);
  const int gap = !image_.isNull() && text_width > 0 ? 4 : 0;
  const int total = (image_.isNull() ? 0 : image_.width()) + gap + text_width;
  int x = r.left() + (r.width() - total) / 2;
  if (!image_.isNull()) {
    painter.drawImage(x, r.top() + (r.height() - image_.height()) / 2, image_);
    x += image_.width() + gap;
  }
  if (text_width > 0) {
    painter.setPen(InkOf(visual_state));
    painter.setFont(font());
    painter.drawText(QRect(x, r.top(), r.right() - x + 1, r.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, text());
  }
}

void Button::PaintFocus(QPainter& painter) const {
  if (!hasFocus()) {
    return;
  }
  const int m = style_->focusmargin;
  QStyleOptionFocusRect option;
  option.initFrom(this);
  option.rect = rect().adjusted(m, m, -m, -m);
  QWidget::style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

void Button::PaintStateLook(QPainter& painter, const QRect& r, int visual_state) const {
  if (!style_->look[visual_state].IsNull() || !style_->look[kNormal].IsNull()) {
    PaintLook(painter, r, style_->look[visual_state]);
    return;
  }
  const QPalette& p = palette();
  QColor face = p.color(QPalette::Button);
  if (visual_state == kHot) face = face.lighter(106);
  if (visual_state == kPressed) face = face.darker(112);
  painter.fillRect(r, face);
  painter.setPen(p.color(QPalette::Mid));
  painter.drawRect(r.adjusted(0, 0, -1, -1));
}

void Button::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int state = GetVisualState();
  PaintStateLook(painter, rect(), state);
  PaintLabel(painter, rect(), state);
  PaintFocus(painter);
}

void Button::enterEvent(QEnterEvent* event) {
  QAbstractButton::enterEvent(event);
  update();
}

void Button::leaveEvent(QEvent* event) {
  QAbstractButton::leaveEvent(event);
  update();
}

}  // namespace ctrls
