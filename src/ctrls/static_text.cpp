/*
 * Colours a QLabel by pushing the style's ink into its palette just before the label paints, so a
 * new style needs only a repaint.
 */
#include "ctrls/static_text.h"

namespace ctrls {

StaticText::StaticText(QWidget* parent) : StaticText(QString(), parent) {}

StaticText::StaticText(const QString& text, QWidget* parent)
    : QLabel(parent), style_(&Style::StyleDefault()) {
  setTextFormat(Qt::PlainText);
  setText(text);
}

void StaticText::SetStyle(const Style* style) {
  style_ = style != nullptr ? style : &Style::StyleDefault();
  update();
}

void StaticText::paintEvent(QPaintEvent* event) {
  const QColor ink = isEnabled() ? style_->normal : style_->disabled;
  // setPalette itself schedules a repaint, so it runs only when the ink differs; without the test
  // each paint would cause another. An invalid ink leaves the palette as it is.
  if (ink.isValid() && palette().color(QPalette::WindowText) != ink) {
    QPalette p = palette();
    p.setColor(QPalette::Active, QPalette::WindowText, ink);
    p.setColor(QPalette::Inactive, QPalette::WindowText, ink);
    p.setColor(QPalette::Disabled, QPalette::WindowText, ink);
    setPalette(p);
  }
  QLabel::paintEvent(event);
}

}  // namespace ctrls
