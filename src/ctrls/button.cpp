/*
 * Draws and sizes a push button from its interaction state, its style and an optional picture. One
 * paint asks GetVisualState once and hands that state to the background and then the label, with
 * the focus frame last, so each layer lies over the one before. LabelImage and InkOf settle the
 * picture and the colours for all of this, and sizeHint measures the same picture in its normal
 * state. The setters store their value and schedule a repaint; those for the image and the kind
 * also announce a new size hint.
 */
#include "ctrls/button.h"

#include "ctrls/look_painter.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>

namespace ctrls {

Button::Button(QWidget* parent) : QAbstractButton(parent), style_(&Style::StyleNormal()) {
  setAttribute(Qt::WA_Hover);
  // WhenAction is looked up at each click, so it may be set or replaced at any time after
  // construction.
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (WhenAction) WhenAction();
  });
}

void Button::SetStyle(const Style* style) {
  // style_ is never null, which lets the painting code dereference it unchecked.
  style_ = style != nullptr ? style : &Style::StyleNormal();
  auto_style_ = false;
  update();
}

void Button::AutoStyle() {
  style_ = &Style::StyleNormal();
  auto_style_ = true;
  update();
}

void Button::SetImage(const QImage& image) {
  image_ = image;
  mono_ = false;
  updateGeometry();
  update();
}

void Button::SetMonoImage(const QImage& image) {
  SetImage(image);
  // SetImage clears mono_, so the flag must be set after it; the repaint it scheduled runs later
  // and sees the flag.
  mono_ = true;
}

void Button::SetKind(Kind kind) {
  kind_ = kind;
  updateGeometry();
  update();
}

// The button's own image wins over the picture of its kind; a null result means the label is text
// alone.
QImage Button::LabelImage(int visual_state) const {
  if (image_.isNull()) {
    switch (kind_) {
      case Kind::kOk:
        return style_->ok.image;
      case Kind::kCancel:
        return style_->cancel.image;
      case Kind::kExit:
        return style_->exit.image;
      case Kind::kNormal:
        return {};
    }
  }
  if (!mono_) {
    return image_;
  }
  const QColor mono = style_->monocolor[static_cast<size_t>(visual_state)];
  QImage shape = image_.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&shape);
  // SourceIn keeps the alpha of the shape and replaces its colour, so soft edges stay soft. The
  // work is done on a converted copy, and image_ keeps its own colours.
  painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
  painter.fillRect(shape.rect(), mono.isValid() ? mono : InkOf(visual_state));
  return shape;
}

int Button::GetVisualState() const {
  // The order ranks the states: disabled wins over pressed, and pressed over hot.
  if (!isEnabled()) return kDisabled;
  if (isDown()) return kPressed;
  if (underMouse()) return kHot;
  return kNormal;
}

QSize Button::sizeHint() const {
  const QFontMetrics metrics(font());
  QString plain = text();
  plain.remove(QLatin1Char('&'));
  const QImage image = LabelImage(kNormal);
  // With a text 40 wide, a 16 x 16 image and a font 14 high, w is 40 + 16 + 4 = 60 and the hint is
  // 76 x 24.
  const int w = metrics.horizontalAdvance(plain) + (image.isNull() ? 0 : image.width() + 4);
  return {w + 16, std::max(metrics.height(), image.height()) + 8};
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
  const QImage image = LabelImage(visual_state);
  const int gap = !image.isNull() && text_width > 0 ? 4 : 0;
  const int total = (image.isNull() ? 0 : image.width()) + gap + text_width;
  // Image, gap and text are centred as one block: in an area 100 wide at 0, a 16 wide image and a
  // 40 wide text make 60, so the image starts at 20 and the text at 40.
  int x = r.left() + (r.width() - total) / 2;
  if (!image.isNull()) {
    painter.drawImage(x, r.top() + (r.height() - image.height()) / 2, image);
    x += image.width() + gap;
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
  if (auto_style_) {
    QStyleOptionButton option;
    option.initFrom(this);
    option.rect = r;
    if (visual_state == kPressed) option.state |= QStyle::State_Sunken;
    if (visual_state == kHot) option.state |= QStyle::State_MouseOver;
    option.state |= visual_state == kPressed ? QStyle::State_None : QStyle::State_Raised;
    QWidget::style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);
    return;
  }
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
  // A one-pixel outline extends one pixel past its rectangle at the right and bottom, so it is
  // drawn one smaller to stay inside.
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
  // The hot state is read from underMouse() while painting, so crossing the edge needs a repaint.
  update();
}

void Button::leaveEvent(QEvent* event) {
  QAbstractButton::leaveEvent(event);
  update();
}

}  // namespace ctrls
