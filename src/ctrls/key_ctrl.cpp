/*
 * Implements a hot key field and two small image controls. In the field, a Qt key press is
 * translated to the framework's code and handed to Key, which stores it, swallows it or refuses
 * it; a refused press is ignored so that it travels on to the parent. Painting picks its colours
 * by enabled and focus state, so changes of key, style or focus ask for a repaint.
 */
#include "ctrls/key_ctrl.h"

#include "ctrls/look_painter.h"
#include "ui/key_codes.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionFrame>

namespace ctrls {

void PaintKeyText(QPainter& painter, const QRect& r, uint32_t key, const QColor& ink) {
  painter.setPen(ink);
  painter.setFont(skin::StandardFont());
  painter.drawText(r.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, ui::GetKeyDesc(key));
}

// The palette is read once, on the first call, so later palette changes do not reach this style.
const KeyCtrl::Style& KeyCtrl::Style::StyleDefault() {
  static const Style style = [] {
    const QPalette palette = QApplication::palette();
    Style s;
    s.font = skin::StandardFont();
    s.ink = palette.color(QPalette::Active, QPalette::Text);
    s.ink_focus = s.ink;
    s.ink_disabled = palette.color(QPalette::Disabled, QPalette::Text);
    s.look = ui::Look(palette.color(QPalette::Active, QPalette::Base));
    s.look_focus = s.look;
    s.look_disabled = ui::Look(palette.color(QPalette::Disabled, QPalette::Window));
    return s;
  }();
  return style;
}

KeyCtrl::KeyCtrl(QWidget* parent) : QWidget(parent), style_(&Style::StyleDefault()) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled, false);
  setContentsMargins(2, 2, 2, 2);  // the edit field's frame
}

// The style is not copied: it must outlive the control or be replaced first. Null goes back to the
// default.
void KeyCtrl::SetStyle(const Style* style) {
  style_ = style != nullptr ? style : &Style::StyleDefault();
  update();
}

// Does not call WhenAction, which is kept for changes by the user.
void KeyCtrl::SetKey(uint32_t key) {
  key_ = key;
  update();
}

bool KeyCtrl::Key(uint32_t key) {
  if (key == ui::K_ENTER || key == ui::K_ESCAPE) {
    return false;  // the dialog still reacts to them
  }
  if ((key & ui::K_KEYUP) || key < ui::K_DELTA) {
    return true;  // releases and the typed characters that follow a key
  }
  // Modifiers are stripped for the comparisons only; the stored key keeps them. Delete clears the
  // field even with Ctrl held.
  const uint32_t bare = key & ~ui::K_MODIFIERS;
  if (bare == ui::K_SHIFT_KEY || bare == ui::K_CTRL_KEY || bare == ui::K_ALT_KEY) {
    return true;  // a modifier held for the main key
  }
  key_ = (bare == ui::K_DELETE || bare == ui::K_BACKSPACE) ? 0 : key;
  update();
  if (WhenAction) WhenAction();
  return true;
}

void KeyCtrl::keyPressEvent(QKeyEvent* event) {
  const ui::FrameworkKeys keys = ui::FrameworkKeysOf(*event);
  uint32_t key = keys.key;
  // Overrides the translated code, so Enter with a modifier also goes on to the dialog instead of
  // being stored.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) key = ui::K_ENTER;
  // A press without a key code is passed as its character.
  if (key == 0) key = keys.character;
  if (!Key(key)) {
    event->ignore();
  }
}

void KeyCtrl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const bool focus = hasFocus();
  // Disabled wins over focused, here and for the ink.
  const ui::Look& look = !isEnabled() ? style_->look_disabled
                         : focus      ? style_->look_focus
                                      : style_->look;
  const QColor& ink = !isEnabled() ? style_->ink_disabled
                      : focus      ? style_->ink_focus
                                   : style_->ink;
  PaintLook(painter, rect(), look);
  QStyleOptionFrame frame;
  frame.initFrom(this);
  frame.lineWidth = 1;
  QWidget::style()->drawPrimitive(QStyle::PE_FrameLineEdit, &frame, &painter, this);
  // contentsRect leaves out the 2 pixel margins set in the constructor, so the text stays clear of
  // the frame.
  PaintKeyText(painter, contentsRect(), key_, ink);
}

void KeyCtrl::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  update();
  // The callback comes last, after the base handler and the repaint request.
  if (WhenGotFocus) WhenGotFocus();
}

void KeyCtrl::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  update();
  if (WhenLostFocus) WhenLostFocus();
}

LinkImageCtrl::LinkImageCtrl(QWidget* parent) : QLabel(parent) {
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_TranslucentBackground);
}

void LinkImageCtrl::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && WhenClick) WhenClick();
}

// Fills the control without keeping the proportions; a null image paints nothing.
void ZoomImageCtrl::paintEvent(QPaintEvent*) {
  if (image_.isNull()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(rect(), image_);
}

}  // namespace ctrls
